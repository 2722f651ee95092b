#pragma once

#include <string>

#include "runtime/failure/Failure.h"

namespace tolva::json {

// An answer body that cannot be read into a response. Its message is "JSON parse error: "
// followed by what the reader found.
class JsonReadFailure : public Failure {
 public:
  explicit JsonReadFailure(const std::string& readerMessage)
      : Failure("HttpMessageNotReadableException", "JSON parse error: " + readerMessage),
        readerMessage_(readerMessage) {}

  // What the reader found, without the "JSON parse error: " prefix.
  const std::string& readerMessage() const { return readerMessage_; }

 private:
  std::string readerMessage_;
};

}  // namespace tolva::json
