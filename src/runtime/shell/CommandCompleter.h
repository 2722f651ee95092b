#pragma once

#include <string>
#include <vector>

#include "runtime/shell/CommandCatalog.h"

namespace tolva::shell {

// Completion candidates for the line editor.
class CommandCompleter {
 public:
  // The words that may stand next, given the line text before the word being completed:
  // the next word of every command the text begins, and, once the text holds a whole
  // command, that command's option names.
  static std::vector<std::string> candidates(const CommandCatalog& catalog, RunMode mode,
                                             const std::string& before);
};

}  // namespace tolva::shell
