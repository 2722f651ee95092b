#pragma once

#include <string>
#include <vector>

#include "runtime/failure/Failure.h"

namespace tolva::shell {

// Options that could not be bound: "Command parser resulted errors", carrying one parser
// message per problem. A one-shot run that ends with it exits with status 2.
class ParseFailure : public Failure {
 public:
  explicit ParseFailure(std::vector<std::string> messages)
      : Failure("CommandParserExceptionsException", "Command parser resulted errors"),
        messages_(std::move(messages)) {}

  const std::vector<std::string>& messages() const { return messages_; }

 private:
  std::vector<std::string> messages_;
};

}  // namespace tolva::shell
