#pragma once

#include <string>
#include <vector>

#include "runtime/failure/Failure.h"

namespace tolva::shell {

// A line whose words begin no command of the current run.
class CommandNotFoundFailure : public Failure {
 public:
  explicit CommandNotFoundFailure(const std::vector<std::string>& words);

  const std::vector<std::string>& words() const { return words_; }

  // "No command found for '<words joined with blanks>'".
  static std::string messageFor(const std::vector<std::string>& words);

 private:
  std::vector<std::string> words_;
};

}  // namespace tolva::shell
