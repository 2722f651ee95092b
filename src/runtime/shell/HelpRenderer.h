#pragma once

#include <vector>

#include "runtime/shell/CommandRegistration.h"
#include "runtime/shell/StyledText.h"

namespace tolva::shell {

// Renders the texts of the help command.
class HelpRenderer {
 public:
  // "AVAILABLE COMMANDS" and the registrations grouped by group name; groups and commands
  // in character-code order, a blank group listed as "Default".
  static StyledText commandList(const std::vector<const CommandRegistration*>& registrations);

  // One command's NAME, SYNOPSIS, OPTIONS and, when it has aliases, ALSO KNOWN AS.
  static StyledText commandHelp(const CommandRegistration& registration);
};

}  // namespace tolva::shell
