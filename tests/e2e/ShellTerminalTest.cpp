// The program on a terminal: line editing with libedit, the interrupt key as the line
// editor sees it.

#include <gtest/gtest.h>

#include "support/ProcessRunner.h"
#include "support/PtySession.h"

namespace tolva {
namespace {

using testing::PtySession;

const std::string kPrompt = "tolva:> ";

class ShellTerminalTest : public ::testing::Test {
 protected:
  // HOME is the test's own temporary directory, so no earlier settings or history of a user are
  // found there.
  std::map<std::string, std::string> environment() const {
    return {{"HOME", temp_.path().string()}, {"LANG", "C.UTF-8"}, {"TERM", "xterm"}};
  }
  tolva::testing::TempDirectory temp_;
};

TEST_F(ShellTerminalTest, LinesRunAndInterruptDropsTextOrEndsTheRun) {
  PtySession session(TOLVA_CLI_TEST_BINARY, {}, environment(), temp_.path().string());
  // Prompts are counted from the start of the session, so the number waited for grows with each
  // line: 2, 3, 4.
  ASSERT_TRUE(session.waitFor(kPrompt)) << session.output();

  // The Enter key sends a carriage return on a terminal, not a newline.
  session.type("version\r");
  ASSERT_TRUE(session.waitFor(kPrompt, 2)) << session.output();

  // Ctrl-C with text on the line drops the text and shows the prompt again.
  session.type("dropped text");
  // The echo has to be seen first: if Ctrl-C met a line that was still empty, it would end the
  // run.
  ASSERT_TRUE(session.waitFor("dropped text")) << session.output();
  session.type("\x03");
  ASSERT_TRUE(session.waitFor(kPrompt, 3)) << session.output();

  session.type("history\r");
  // The dropped text is not listed, so an interrupted line does not enter the history.
  ASSERT_TRUE(session.waitFor("[version, history]")) << session.output();
  ASSERT_TRUE(session.waitFor(kPrompt, 4)) << session.output();

  // Ctrl-C on the empty line ends the run normally.
  session.type("\x03");
  EXPECT_EQ(session.wait(), 0) << session.output();
}

TEST_F(ShellTerminalTest, EndOfInputEndsTheRun) {
  PtySession session(TOLVA_CLI_TEST_BINARY, {}, environment(), temp_.path().string());
  ASSERT_TRUE(session.waitFor(kPrompt)) << session.output();
  // Ctrl-D on an empty line, the terminal's end-of-file key.
  session.type("\x04");
  EXPECT_EQ(session.wait(), 0) << session.output();
}

TEST_F(ShellTerminalTest, HelpIsBoldOnATerminal) {
  PtySession session(TOLVA_CLI_TEST_BINARY, {"help"}, environment(), temp_.path().string());
  ASSERT_TRUE(session.waitFor("version")) << session.output();
  EXPECT_EQ(session.wait(), 0);
  // The same heading is plain when the output is piped, so the bold depends on the terminal.
  EXPECT_NE(session.output().find("\x1b[1mAVAILABLE COMMANDS\x1b[0m"), std::string::npos) << session.output();
}

TEST_F(ShellTerminalTest, CompletionOffersCommandWords) {
  PtySession session(TOLVA_CLI_TEST_BINARY, {}, environment(), temp_.path().string());
  ASSERT_TRUE(session.waitFor(kPrompt)) << session.output();
  // The tab completes the word before Enter runs it; without completion, hist would be an unknown
  // command and this list would not appear.
  session.type("hist\t\r");
  ASSERT_TRUE(session.waitFor("[history]")) << session.output();
  ASSERT_TRUE(session.waitFor(kPrompt, 2)) << session.output();
  session.type("exit\r");
  EXPECT_EQ(session.wait(), 0) << session.output();
}

}  // namespace
}  // namespace tolva
