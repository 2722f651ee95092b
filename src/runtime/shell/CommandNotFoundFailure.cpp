/*
 * Builds the failure for an unmatched line, keeping the words beside the joined message.
 */
#include "runtime/shell/CommandNotFoundFailure.h"

namespace tolva::shell {

std::string CommandNotFoundFailure::messageFor(const std::vector<std::string>& words) {
  std::string joined;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += words[i];
  }
  return "No command found for '" + joined + "'";
}

// messageFor is static, so it can run for the base class before words_ is initialized.
CommandNotFoundFailure::CommandNotFoundFailure(const std::vector<std::string>& words)
    : Failure("CommandNotFound", messageFor(words)), words_(words) {}

}  // namespace tolva::shell
