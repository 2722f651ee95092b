/*
 * Builds the results that carry content; a list is turned into text here, so its kind is Text.
 */
#include "runtime/shell/CommandResult.h"

namespace tolva::shell {

CommandResult CommandResult::text(std::string text) {
  CommandResult result(Kind::Text);
  result.text_ = std::move(text);
  return result;
}

CommandResult CommandResult::list(const std::vector<std::string>& items) {
  std::string text = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ", ";
    text += items[i];
  }
  text += "]";
  // The qualified name is needed because the local variable text hides the function. An empty list
  // arrives here as "[]".
  return CommandResult::text(std::move(text));
}

CommandResult CommandResult::styled(StyledText text) {
  CommandResult result(Kind::Styled);
  result.styled_ = std::move(text);
  return result;
}

}  // namespace tolva::shell
