#pragma once

#include <array>
#include <string>

namespace httplib {
struct Request;
}

namespace tolva::standin {

// What the service answers to one request.
struct Answer {
  int status = 200;
  std::string contentType;  // empty when the answer has no body
  std::string body;
};

// The screening logic of the stand-in: checks the caller's key and looks the queried value
// up in the bundled list. Holds only a digest of the key, never the key itself.
class ScreeningService {
 public:
  explicit ScreeningService(const std::string& apiKey);

  // Answers one POST of /sanctions/query: 401 without the right "Authorization: ApiKey <key>"
  // header, 415 for a body that is not JSON, 400 for JSON that is not a query, otherwise 200
  // with the answer and every listed entry whose name equals the trimmed value, ignoring ASCII
  // case.
  Answer query(const httplib::Request& request) const;

 private:
  bool authorised(const httplib::Request& request) const;

  std::array<unsigned char, 32> keyDigest_{};
};

}  // namespace tolva::standin
