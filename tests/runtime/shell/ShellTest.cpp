/*
 * Drives a Shell with fixed lines and compares exactly what it prints, which commands were called
 * and with which values. The fixture holds the streams behind the console and the record of calls,
 * and builds a new shell for each run, interactive or one-shot. An interactive run reports an
 * ordinary failure and goes on, while a one-shot run prints it in full and hands it back to the
 * caller. Tests that need a special command add it to the catalog before the run.
 */
#include "runtime/shell/Shell.h"

#include <gtest/gtest.h>

#include <deque>
#include <sstream>

#include "runtime/shell/BuiltinCommands.h"
#include "runtime/shell/CommandNotFoundFailure.h"
#include "runtime/shell/LineParser.h"
#include "runtime/shell/ParseFailure.h"
#include "runtime/shell/TestRegistrations.h"

namespace tolva::shell {
namespace {

// Terminal sequences for red text and for resetting it. They are part of the expected output, so a
// missing or misplaced one fails the comparison.
const std::string R = "\x1b[31m";
const std::string Z = "\x1b[0m";
// Bold is switched off with code 22, not 0, so the rest of the hint stays red until Z.
const std::string kHint =
    R + "Details of the error have been omitted. You can use the \x1b[1mstacktrace\x1b[22m command to print the full stacktrace." + Z + "\n";

// Lines as a reader would give them, split with the interactive rules.
class Lines : public InputSource {
 public:
  Lines(std::initializer_list<std::string> lines) : lines_(lines) {}
  InputEvent next() override {
    // Running out of lines ends the shell, so run returns even if no line says exit.
    if (lines_.empty()) return InputEvent::endShell();
    std::string line = lines_.front();
    lines_.pop_front();
    return InputEvent::line(LineParser::splitInteractive(line).words, line);
  }

 private:
  std::deque<std::string> lines_;
};

class ShellTest : public ::testing::Test {
 protected:
  // The streams must stay above console: members are initialised in the order they are declared,
  // and console is built from both.
  std::ostringstream out, err;
  Console console{out, err};
  // The test commands record into this through the pointer make hands over, so it must outlive the
  // shell.
  testing::Calls calls;

  std::unique_ptr<Shell> make(RunMode mode) {
    return testing::shellWithTestCommands(console, mode, &calls);
  }

  void runInteractive(std::initializer_list<std::string> lines) {
    auto shell = make(RunMode::Interactive);
    Lines input(lines);
    shell->run(input);
  }

  // Runs one line in a one-shot shell; returns the failure that ended the run, if any.
  std::exception_ptr runOneShot(const std::string& line) {
    // The shell is a temporary that lives until the call has returned, so it cannot be asked
    // anything afterwards.
    return testing::runOneShotLine(*make(RunMode::NonInteractive), line);
  }
};

TEST_F(ShellTest, BlankAndCommentLinesPrintNothing) {
  runInteractive({"", "   ", "// a comment", "  //x y", "\"\""});
  EXPECT_EQ(out.str(), "");
  EXPECT_TRUE(calls.values.empty());
}

TEST_F(ShellTest, UnknownLinesPrintTheRedNotFoundLine) {
  // Lookup respects letter case and needs the whole name, so SCREEN MX, screen and query fail
  // although screen mx and query api exist. The double blank in the third line shows as one
  // because the message quotes the joined words.
  runInteractive({"SCREEN MX", "screen", "screen  mxx  a", "query"});
  EXPECT_EQ(out.str(), R + "No command found for 'SCREEN MX'" + Z + "\n" +
                           R + "No command found for 'screen'" + Z + "\n" +
                           R + "No command found for 'screen mxx a'" + Z + "\n" +
                           R + "No command found for 'query'" + Z + "\n");
}

// The lines may come from a script file: what the red lines quote of them shows its control
// characters escaped.
TEST_F(ShellTest, RedLinesQuotingTheLineShowItsControlCharactersEscaped) {
  runInteractive({"foo\x1b]0;title\x07" "bar", "query api --no\x1b[2Jpe a b"});
  EXPECT_EQ(out.str(), R + "No command found for 'foo\\u001B]0;title\\u0007bar'" + Z + "\n" +
                           R + "Unrecognised option '--no\\u001B[2Jpe'" + Z + "\n");
}

TEST_F(ShellTest, WordsAreJoinedWithSingleBlanksBeforeLookup) {
  // The second line gives the name as one quoted word. Joining the words before the lookup makes
  // it the same command, with d left over as the directory; the first line gets the default ".".
  runInteractive({"screen  mx", "\"screen mx\" d"});
  ASSERT_EQ(calls.values.size(), 2u);
  EXPECT_EQ(calls.values[0].getText("directory"), ".");
  EXPECT_EQ(calls.values[1].getText("directory"), "d");
}

TEST_F(ShellTest, EmptyQuotedWordsAreDropped) {
  // If the empty word were kept, a would slide into searchValue and b would be one word too many.
  runInteractive({"query api \"\" a b"});
  ASSERT_EQ(calls.values.size(), 1u);
  EXPECT_EQ(calls.values[0].getText("searchParam"), "a");
  EXPECT_EQ(calls.values[0].getText("searchValue"), "b");
}

TEST_F(ShellTest, ParserMessagesAreRedLinesAndTheOperationIsNotCalled) {
  // Both missing options are reported, not just the first. For the second line the unknown option
  // is printed ahead of the missing one, and searchParam, given by name, is not complained about.
  runInteractive({"query api", "query api --searchParam wholename --nope"});
  EXPECT_TRUE(calls.values.empty());
  EXPECT_EQ(out.str(), R + "Missing mandatory option '--searchParam'" + Z + "\n" +
                           R + "Missing mandatory option '--searchValue'" + Z + "\n" +
                           R + "Unrecognised option '--nope'" + Z + "\n" +
                           R + "Missing mandatory option '--searchValue'" + Z + "\n");
}

TEST_F(ShellTest, FailedCommandPrintsTwoRedLinesAndIsKeptForStacktrace) {
  runInteractive({"fail now", "stacktrace"});
  // The trace printed on request carries no colour, unlike the one-shot report of the same
  // failure.
  EXPECT_EQ(out.str(), R + "I/O error on POST request" + Z + "\n" + kHint +
                           "ResourceAccessException: I/O error on POST request\n"
                           "Caused by: ConnectException: Connection refused\n");
}

TEST_F(ShellTest, StacktraceKeepsOnlyShellFailureReports) {
  // Neither unknown commands nor parser messages are kept, so both stacktrace lines print nothing
  // and the red lines come from the two in the middle.
  runInteractive({"stacktrace", "nothing here", "query api", "stacktrace"});
  EXPECT_EQ(out.str(), R + "No command found for 'nothing here'" + Z + "\n" +
                           R + "Missing mandatory option '--searchParam'" + Z + "\n" +
                           R + "Missing mandatory option '--searchValue'" + Z + "\n");
}

TEST_F(ShellTest, FailureWithoutMessageShowsItsTextForm) {
  auto shell = make(RunMode::Interactive);
  CommandRegistration npe;
  npe.command = "npe";
  // The return type is spelt out because a body that only throws would be deduced as void.
  npe.target = [](const BoundValues&) -> CommandResult { throw MissingValueFailure(); };
  shell->catalog().add(npe);
  Lines input{"npe"};
  shell->run(input);
  EXPECT_EQ(out.str(), R + "NullPointerException" + Z + "\n" + kHint);
}

TEST_F(ShellTest, HelpOptionShowsTheCommandHelpInsteadOfRunning) {
  runInteractive({"query api --help", "query api -h --bogus"});
  EXPECT_TRUE(calls.values.empty());
  std::string text = out.str();
  EXPECT_EQ(text.rfind("NAME\n       query api - \n", 0), 0u) << text;
  EXPECT_EQ(text.find("Unrecognised"), std::string::npos);
  // The search starts at 10 to pass over the first NAME, so it succeeds only if the second line
  // printed its help too, despite --bogus.
  EXPECT_NE(text.find("NAME", 10), std::string::npos);
}

TEST_F(ShellTest, ExitEndsTheLoop) {
  runInteractive({"echo one", "exit", "echo two"});
  EXPECT_EQ(out.str(), "one\n");
}

TEST_F(ShellTest, TextAndStyledResultsPrintAsLines) {
  runInteractive({"echo \"a b\"", "version", "echo"});
  EXPECT_EQ(out.str(), "a b\n\n(none)\n");
}

TEST_F(ShellTest, HelpWithUnknownCommandFails) {
  runInteractive({"help query", "help QUERY API", "help -C query api"});
  std::string text = out.str();
  // Names given to help must be complete and in the right case, so two lines fail. The third names
  // the command through -C and prints its help, of which only the start is compared.
  EXPECT_EQ(text.rfind(R + "Unknown command 'query'" + Z + "\n" + kHint + R +
                           "Unknown command 'QUERY API'" + Z + "\n" + kHint + "NAME\n",
                       0),
            0u)
      << text;
}

TEST_F(ShellTest, CommandHooksRunAroundEachCommand) {
  auto shell = make(RunMode::Interactive);
  std::string trace;
  shell->setCommandHooks([&] { trace += "<"; }, [&] { trace += ">"; });
  Lines input{"echo a", "", "fail now", "nothing"};
  shell->run(input);
  // Four lines give two pairs. The blank line and the unknown command reach no hook, while the
  // second hook runs even after fail now has thrown.
  EXPECT_EQ(trace, "<><>");
}

TEST_F(ShellTest, OneShotFailureIsPrintedInFullAndEndsTheRun) {
  std::exception_ptr failure = runOneShot("fail now");
  ASSERT_TRUE(failure);
  // The full trace takes the place of the hint, since the stacktrace command is not found in this
  // mode. One red sequence spans both of its lines.
  EXPECT_EQ(out.str(), R + "I/O error on POST request" + Z + "\n" + R +
                           "ResourceAccessException: I/O error on POST request\n"
                           "Caused by: ConnectException: Connection refused" + Z + "\n");
  EXPECT_EQ(textForm(failure), "ResourceAccessException: I/O error on POST request");
}

TEST_F(ShellTest, OneShotParseFailureEndsTheRunWithTheParseFailure) {
  std::exception_ptr failure = runOneShot("query api");
  ASSERT_TRUE(failure);
  EXPECT_THROW(std::rethrow_exception(failure), ParseFailure);
  EXPECT_EQ(out.str(), R + "Missing mandatory option '--searchParam'" + Z + "\n" +
                           R + "Missing mandatory option '--searchValue'" + Z + "\n");
}

TEST_F(ShellTest, OneShotInteractiveOnlyCommandsAreNotFound) {
  for (const std::string line : {"quit", "exit", "clear", "stacktrace"}) {
    // The stream belongs to the fixture and keeps collecting, so it is emptied before each
    // command.
    out.str("");
    std::exception_ptr failure = runOneShot(line);
    ASSERT_TRUE(failure) << line;
    EXPECT_THROW(std::rethrow_exception(failure), CommandNotFoundFailure);
    EXPECT_EQ(out.str(), R + "No command found for '" + line + "'" + Z + "\n");
  }
}

TEST_F(ShellTest, OneShotEmptyLineRunsNothing) {
  EXPECT_FALSE(runOneShot(""));
  EXPECT_EQ(out.str(), "");
}

TEST_F(ShellTest, OneShotHistoryIsEmpty) {
  EXPECT_FALSE(runOneShot("history"));
  EXPECT_EQ(out.str(), "[]\n");
}

TEST_F(ShellTest, OneShotQuotedArgumentKeepsItsBlank) {
  // joinArguments has to quote the path so that splitting the line gives it back as one word; a
  // plain join would yield C:/My and Data.
  EXPECT_FALSE(runOneShot(LineParser::joinArguments({"screen", "mx", "--directory", "C:/My Data"})));
  ASSERT_EQ(calls.values.size(), 1u);
  EXPECT_EQ(calls.values[0].getText("directory"), "C:/My Data");
}

TEST_F(ShellTest, InputSourceFailureIsReportedAndTheLoopGoesOn) {
  class Failing : public InputSource {
   public:
    InputEvent next() override {
      // Fails on the first call only. The loop goes on after a reported failure, so a source that
      // kept throwing would never let run return.
      if (++calls == 1) throw Failure("IOException", "terminal gone");
      return InputEvent::endShell();
    }
    // Hides the member of the same name in the fixture; here it is a plain count of calls.
    int calls = 0;
  } input;
  auto shell = make(RunMode::Interactive);
  shell->run(input);
  EXPECT_EQ(input.calls, 2);
  EXPECT_EQ(out.str(), R + "terminal gone" + Z + "\n" + kHint);
}

TEST_F(ShellTest, CommandThatReportedItsOwnFailureMarksOnlyTheOneShotRun) {
  for (RunMode mode : {RunMode::Interactive, RunMode::NonInteractive}) {
    auto shell = make(mode);
    CommandRegistration reported;
    reported.command = "reported";
    reported.target = [](const BoundValues&) { return CommandResult::reportedFailure(); };
    shell->catalog().add(reported);
    Lines input{"echo before", "reported", "echo after"};
    EXPECT_NO_THROW(shell->run(input));
    // Nothing is printed for it and the run goes on.
    EXPECT_EQ(out.str(), "before\nafter\n");
    // The modes differ in this mark alone: the output is the same, and neither keeps a failure for
    // stacktrace.
    EXPECT_EQ(shell->commandReportedFailure(), mode == RunMode::NonInteractive);
    EXPECT_FALSE(shell->lastFailure());
    out.str("");
  }
  // Commands that completed leave the mark unset.
  auto shell = make(RunMode::NonInteractive);
  Lines input{"echo a", "screen mx"};
  shell->run(input);
  EXPECT_FALSE(shell->commandReportedFailure());
}

TEST_F(ShellTest, ExhaustionIsNeverCaughtInEitherMode) {
  for (RunMode mode : {RunMode::Interactive, RunMode::NonInteractive}) {
    auto shell = make(mode);
    CommandRegistration hungry;
    hungry.command = "hungry";
    hungry.target = [](const BoundValues&) -> CommandResult { throw std::bad_alloc(); };
    shell->catalog().add(hungry);
    Lines input{"hungry", "echo never"};
    // bad_alloc passes straight through run: nothing is printed or kept, and the next line is not
    // read.
    EXPECT_THROW(shell->run(input), std::bad_alloc);
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(shell->lastFailure());
  }
}

TEST_F(ShellTest, ListOptionReceivesItsElements) {
  runInteractive({"list --items a b"});
  ASSERT_EQ(calls.values.size(), 1u);
  // Both words after --items go to the one option; the second is not taken as a stray argument.
  EXPECT_EQ(calls.values[0].getList("items"), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace tolva::shell
