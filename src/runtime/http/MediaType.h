#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolva::http {

// A content type: type and subtype (lower case) and its parameters as given.
class MediaType {
 public:
  // What an answer without a "Content-Type" is taken to be.
  static MediaType octetStream();

  // Reads a "Content-Type" value such as "application/json; charset=UTF-8". Returns nothing
  // when the text is not of the form type "/" subtype, each with optional parameters.
  static std::optional<MediaType> parse(std::string_view text);

  const std::string& type() const { return type_; }
  const std::string& subtype() const { return subtype_; }
  const std::vector<std::pair<std::string, std::string>>& parameters() const { return parameters_; }

  // The "charset" parameter in lower case, without quotes; empty when there is none.
  std::string charset() const;

  // True for "application/json" and every "application" type whose subtype ends in "+json".
  bool isJson() const;

  // "type/subtype" followed by ";name=value" for each parameter, e.g.
  // "application/json;charset=UTF-8".
  std::string toString() const;

 private:
  MediaType(std::string type, std::string subtype) : type_(std::move(type)), subtype_(std::move(subtype)) {}

  std::string type_;
  std::string subtype_;
  std::vector<std::pair<std::string, std::string>> parameters_;
};

}  // namespace tolva::http
