/*
 * Runs the built-in commands through a real Shell and compares what they print, keep in the
 * history or fail with. Interactive tests go through type(), which feeds prepared lines to the
 * shell's input loop; one-shot tests go through oneShot(), which runs one line and returns its
 * failure. Both write to the same captured output and record calls in the same place, so results
 * add up within one test. The script tests show how the two modes differ: an interactive script
 * goes on after an ordinary failure, a one-shot script stops at the first.
 */
#include "runtime/shell/BuiltinCommands.h"

#include <gtest/gtest.h>

#include "support/ProcessRunner.h"

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/shell/CommandNotFoundFailure.h"
#include "runtime/shell/LineParser.h"
#include "runtime/shell/LineReaderInputSource.h"
#include "runtime/shell/ParseFailure.h"
#include "runtime/shell/TestRegistrations.h"

namespace tolva::shell {
namespace {

namespace fs = std::filesystem;

// Error text is expected between this red colour code and the reset below.
const std::string R = "\x1b[31m";
const std::string Z = "\x1b[0m";
// Expected after some interactive failures only: a failed command and an unclosed quote bring it,
// an unknown command or a missing option does not.
const std::string kHint =
    R + "Details of the error have been omitted. You can use the \x1b[1mstacktrace\x1b[22m command to print the full stacktrace." + Z + "\n";

// A line reader that hands out prepared lines, as a typing operator would.
class TypedLines : public terminal::LineReader {
 public:
  TypedLines(std::initializer_list<std::string> lines) : lines_(lines) {}
  terminal::ReadResult readLine(const std::string&) override {
    // Running out of lines reports the end of input, so the shell's loop returns without a typed
    // quit.
    if (lines_.empty()) return {terminal::ReadResult::Kind::EndOfInput, {}};
    std::string line = lines_.front();
    lines_.pop_front();
    return {terminal::ReadResult::Kind::Line, line};
  }

 private:
  std::deque<std::string> lines_;
};

class BuiltinCommandsTest : public ::testing::Test {
 protected:

  // Binary mode keeps the line ends exactly as the test gives them, which matters for scripts that
  // mix CRLF and LF.
  std::string file(const std::string& name, const std::string& content) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  std::unique_ptr<Shell> make(RunMode mode) {
    // Only an interactive shell gets the history; a one-shot shell gets a null pointer. The last
    // value is the text that clear is expected to print.
    return testing::shellWithTestCommands(console, mode, &calls,
                                          {mode == RunMode::Interactive ? &history : nullptr, "<CLS>"});
  }

  // Runs typed lines through the interactive input path (history included).
  void type(std::initializer_list<std::string> lines) {
    // A new shell is made on each call, but history, out and calls belong to the fixture and carry
    // over to a second call in the same test.
    auto shell = make(RunMode::Interactive);
    TypedLines reader(lines);
    LineReaderInputSource input(reader, history, [] { return std::string("tolva:> "); });
    shell->run(input);
  }

  // The failure comes back as an exception_ptr, so a test can check its text with textForm or
  // rethrow it to check its type.
  std::exception_ptr oneShot(const std::string& line) {
    return testing::runOneShotLine(*make(RunMode::NonInteractive), line);
  }

  tolva::testing::TempDirectory temp_;
  // Initialised from temp_, so it must stay declared after it.
  const fs::path& dir_ = temp_.path();
  std::ostringstream out, err;
  // Built from out and err, so those must be declared first.
  Console console{out, err};
  terminal::History history;
  testing::Calls calls;
};

TEST_F(BuiltinCommandsTest, HistoryListsKeptLinesItsOwnIncluded) {
  type({"help", "help", "history"});
  std::string text = out.str();
  // Cutting at the last bracket skips the two help outputs. The repeated help is kept once, and
  // the history line is already recorded when the command runs.
  EXPECT_EQ(text.substr(text.rfind('[')), "[help, history]\n");
}

TEST_F(BuiltinCommandsTest, HistoryFileHoldsCrlfLinesAndReportsTheCount) {
  std::string path = (dir_ / "h.txt").string();
  type({"help", "version", "history --file " + path});
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  // Three entries, as the command that writes the file is itself one of them. The file is read in
  // binary mode so that the CR characters remain visible.
  EXPECT_EQ(content.str(), "help\r\nversion\r\nhistory --file " + path + "\r\n");
  std::string text = out.str();
  EXPECT_EQ(text.substr(text.rfind('[')), "[Wrote 3 entries to " + path + "]\n");
}

TEST_F(BuiltinCommandsTest, HistoryFileThatCannotBeWrittenFails) {
  // The parent directory does not exist, and the command is expected to fail and not to create it.
  std::string path = (dir_ / "missing" / "h.txt").string();
  type({"history --file " + path});
  EXPECT_EQ(out.str(), R + path + " (No such file or directory)" + Z + "\n" + kHint);
}

TEST_F(BuiltinCommandsTest, ClearWritesTheTerminalSequence) {
  type({"clear"});
  EXPECT_EQ(out.str(), "<CLS>");
}

TEST_F(BuiltinCommandsTest, ScriptJoinsBackslashContinuations) {
  // The first line still continues although two blanks follow its backslash. Joined, it reads as
  // query api with wholename and Jane, which fill the two options by position. The empty line and
  // the // line run nothing, hence one call and no output.
  std::string script = file("s.txt", "query api wholename \\  \nJane\n\n// comment\n");
  type({"script " + script});
  ASSERT_EQ(calls.values.size(), 1u);
  EXPECT_EQ(calls.values[0].getText("searchParam"), "wholename");
  EXPECT_EQ(calls.values[0].getText("searchValue"), "Jane");
  EXPECT_EQ(out.str(), "");
}

TEST_F(BuiltinCommandsTest, InteractiveScriptGoesOnAfterFailuresAndExitEndsOnlyTheScript) {
  // One script mixes a CRLF line, a failing command, an unknown command, missing options and an
  // open quote; each is reported and the next line still runs. exit then stops the script, so
  // after-exit is not printed, while the typed echo back still runs.
  std::string script = file("s.txt",
                            "echo one\r\nfail now\nnope\nquery api\necho \"open\nexit\necho after-exit\n");
  type({"script --file " + script, "echo back"});
  EXPECT_EQ(out.str(), "one\n" + R + "I/O error on POST request" + Z + "\n" + kHint + R +
                           "No command found for 'nope'" + Z + "\n" + R +
                           "Missing mandatory option '--searchParam'" + Z + "\n" + R +
                           "Missing mandatory option '--searchValue'" + Z + "\n" + R +
                           "Missing closing quote" + Z + "\n" + kHint + "back\n");
}

TEST_F(BuiltinCommandsTest, ContinuationAtEndOfFileDropsTheText) {
  // The backslash asks for another line, but the file ends there, so echo two is neither run nor
  // reported.
  std::string script = file("s.txt", "echo one\necho two \\\n");
  type({"script " + script});
  EXPECT_EQ(out.str(), "one\n");
}

TEST_F(BuiltinCommandsTest, OneShotScriptFailureEndsTheScriptAndTheRunReportedTwice) {
  std::string script = file("s.txt", "fail now\necho never\n");
  std::exception_ptr failure = oneShot("script " + script);
  ASSERT_TRUE(failure);
  std::string full = R + "I/O error on POST request" + Z + "\n" + R +
                     "ResourceAccessException: I/O error on POST request\n"
                     "Caused by: ConnectException: Connection refused" + Z + "\n";
  // The same report appears twice: once for the failing line and once for the script command that
  // passes the failure on. Unlike in interactive mode, the cause is printed at once and no hint
  // follows.
  EXPECT_EQ(out.str(), full + full);
  // textForm gives the outer failure only, without the cause.
  EXPECT_EQ(textForm(failure), "ResourceAccessException: I/O error on POST request");
}

TEST_F(BuiltinCommandsTest, OneShotScriptParseFailureEndsAsParseFailure) {
  std::string script = file("s.txt", "query api\necho never\n");
  std::exception_ptr failure = oneShot("script " + script);
  ASSERT_TRUE(failure);
  // Rethrowing checks the type: the parse failure must come out of the script as itself, not
  // wrapped in another exception.
  EXPECT_THROW(std::rethrow_exception(failure), ParseFailure);
  std::string messages = R + "Missing mandatory option '--searchParam'" + Z + "\n" + R +
                         "Missing mandatory option '--searchValue'" + Z + "\n";
  EXPECT_EQ(out.str(), messages + messages);
}

TEST_F(BuiltinCommandsTest, ScriptThatCannotBeOpenedNamesTheFile) {
  std::string path = (dir_ / "absent.txt").string();
  std::exception_ptr failure = oneShot("script " + path);
  ASSERT_TRUE(failure);
  EXPECT_EQ(textForm(failure), "FileNotFoundException: " + path + " (No such file or directory)");
}

TEST_F(BuiltinCommandsTest, ScriptOfADirectoryFailsAndNamesIt) {
  fs::create_directory(dir_ / "d");
  std::exception_ptr failure = oneShot("script " + (dir_ / "d").string());
  ASSERT_TRUE(failure);
  // Same failure type as for an absent file, but with its own reason.
  EXPECT_EQ(textForm(failure), "FileNotFoundException: " + (dir_ / "d").string() + " (Is a directory)");
}

TEST_F(BuiltinCommandsTest, ScriptThatRunsItselfEndsAsExhaustionInBothModes) {
  std::string path = (dir_ / "self.txt").string();
  // The only line runs the same file again, so the nesting would have no end without a limit.
  file("self.txt", "script " + path + "\n");
  std::exception_ptr failure = oneShot("script " + path);
  EXPECT_TRUE(isExhaustion(failure));
  EXPECT_EQ(textForm(failure), "StackOverflowError");
  // In interactive mode the exhaustion leaves the input loop as an exception and is not reported
  // like an ordinary failure, so the second typed line does not run.
  EXPECT_THROW(type({"script " + path, "echo never"}), StackExhaustion);
  EXPECT_EQ(out.str().find("never"), std::string::npos);
  // The depth is given back: a plain script runs normally afterwards.
  std::string plain = file("plain.txt", "echo once\n");
  type({"script " + plain});
  EXPECT_NE(out.str().find("once\n"), std::string::npos);
}

TEST_F(BuiltinCommandsTest, ScriptWithoutFileGivesParserMessages) {
  type({"script", "script --file"});
  // A bare script gives one message. With --file but no value there are two, because the option
  // then also counts as missing. No hint follows either.
  EXPECT_EQ(out.str(), R + "Missing mandatory option '--file'" + Z + "\n" + R +
                           "Not enough arguments for option 'file', requires at least '1'" + Z + "\n" + R +
                           "Missing mandatory option '--file'" + Z + "\n");
}

TEST_F(BuiltinCommandsTest, HelpForOneShotRunKnowsNoInteractiveOnlyCommand) {
  std::exception_ptr failure = oneShot("help quit");
  ASSERT_TRUE(failure);
  // quit exists only in interactive mode, so help treats it like a name that was never registered.
  EXPECT_EQ(textForm(failure), "IllegalArgumentException: Unknown command 'quit'");
}

}  // namespace
}  // namespace tolva::shell
