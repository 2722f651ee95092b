/*
 * Checks how Terminal derives its abilities from two flags, input and output on a terminal, and
 * from an environment map. Both are passed in, so the results do not depend on where the tests
 * run.
 */
#include "runtime/terminal/Terminal.h"

#include <gtest/gtest.h>

namespace tolva::terminal {
namespace {

TEST(TerminalTest, LineEditingNeedsInputAndOutputOnATerminal) {
  std::map<std::string, std::string> xterm{{"TERM", "xterm"}};
  EXPECT_TRUE(Terminal::from(true, true, xterm).interactive());
  EXPECT_FALSE(Terminal::from(true, false, xterm).interactive());
  EXPECT_FALSE(Terminal::from(false, true, xterm).interactive());
}

TEST(TerminalTest, StylesNeedOutputOnACapableTerminal) {
  struct Case {
    bool outTty;
    std::map<std::string, std::string> environment;
    bool styles;
  } cases[] = {
      {true, {{"TERM", "xterm-256color"}}, true},
      {true, {{"TERM", "dumb"}}, false},
      {true, {{"TERM", ""}}, false},
      {true, {}, false},
      {false, {{"TERM", "xterm"}}, false},
  };
  for (const auto& c : cases) {
    // Input is not on a terminal in any of these cases, which shows that styles depend on output
    // and TERM alone.
    Terminal terminal = Terminal::from(false, c.outTty, c.environment);
    EXPECT_EQ(terminal.styles(), c.styles);
    // The clear sequence is present exactly when styles are.
    EXPECT_EQ(terminal.clearSequence().empty(), !c.styles);
  }
}

}  // namespace
}  // namespace tolva::terminal
