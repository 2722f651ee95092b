/*
 * Checks how a class name is split into the words of a command group's name.
 */
#include "agent/shell/CommandGroup.h"

#include <gtest/gtest.h>

namespace tolva {
namespace {

// A break goes between a lower-case letter and a capital, and before the last capital of a run
// that leads into a lower-case letter, as in HTTP Server. A digit causes no break.
TEST(CommandGroupTest, SplitsClassNamesIntoWords) {
  const std::pair<const char*, const char*> cases[] = {
      {"TolvaShell", "Tolva Shell"},
      {"Shell", "Shell"},
      {"HTTPServer", "HTTP Server"},
      {"MyHTTPShellCommands", "My HTTP Shell Commands"},
      {"ABC", "ABC"},
      {"lowerCase", "lower Case"},
      {"Mx2Shell", "Mx2Shell"},
  };
  for (const auto& [name, group] : cases) EXPECT_EQ(groupNameOf(name), group) << name;
}

}  // namespace
}  // namespace tolva
