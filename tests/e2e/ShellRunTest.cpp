// The built program's shell runs: one-shot runs and their exit statuses, piped interactive
// runs and signals. Only built-in commands are used here.

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/ProcessRunner.h"

namespace tolva {
namespace {

namespace fs = std::filesystem;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::ProcessRunner;

// Red, and below it the reset that ends it: ANSI sequences which the program puts round its error
// messages on standard output even when that is a pipe.
const std::string R = "\x1b[31m";
const std::string Z = "\x1b[0m";
const std::string kPrompt = "tolva:> ";
// First line on the error stream when a command fails in a one-shot run; a line starting with
// "Caused by" follows it.
const std::string kRunnerFailure =
    "Exception in thread \"main\" IllegalStateException: Failed to execute ApplicationRunner\n";

// The commands quit, exit and stacktrace are not in this list: help shows them in interactive
// runs, and a one-shot quit is an unknown command.
const std::string kOneShotList =
    "AVAILABLE COMMANDS\n"
    "\n"
    "Built-In Commands\n"
    "       help: Display help about available commands\n"
    "       history: Display or save the history of previously run commands\n"
    "       script: Read and execute commands from a file.\n"
    "       version: Show version info\n"
    "\n"
    "Tolva Shell\n"
    "       query api: \n"
    "       screen mx: \n"
    "\n";

// Writes text into a FIFO once its reader has opened it; false when none did in time.
bool feedFifo(const std::string& path, const std::string& text) {
  // 200 tries with 50 ms between them bound the wait to about ten seconds.
  for (int attempt = 0; attempt < 200; ++attempt) {
    // O_NONBLOCK makes the open fail at once while the FIFO has no reader. Without it the call
    // would block, perhaps for good, and the limit on the tries would have no effect.
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
      // The few bytes sent here fit the pipe's buffer, so a short count is treated as a failure
      // and there is no loop to write the rest.
      bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      ::close(fd);
      return ok;
    }
    ::usleep(50000);
  }
  return false;
}

// Waits until the process sits in openat(2) (the FIFO's open waits for a writer), so a
// signal sent next surely arrives while its command runs.
void waitUntilOpening(pid_t pid) {
  // The first field of this Linux file is the number of the system call in which the process is
  // blocked. While the process is running, the file holds a word instead, so reading a number
  // fails and the loop tries again.
  std::string path = "/proc/" + std::to_string(pid) + "/syscall";
  for (int attempt = 0; attempt < 200; ++attempt) {
    std::ifstream in(path);
    long number = -1;
    // 257 is openat on x86-64; other architectures number it differently, and the loop would run
    // out there. After 200 tries of 25 ms, some five seconds, the function returns without any
    // report and the caller goes on.
    if (in >> number && number == 257) {
      ::usleep(20000);
      return;
    }
    ::usleep(25000);
  }
}

class ShellRunTest : public ::testing::Test {
 protected:

  // A string is the whole input of the program, empty by default, while nullopt leaves the input
  // open for write() and closeInput(). HOME points into the temporary directory, so what the
  // program keeps there stays apart from the real user's files.
  ProcessOptions options(std::vector<std::string> args, std::optional<std::string> input = std::string()) {
    ProcessOptions o;
    o.args = std::move(args);
    o.environment = {{"HOME", dir_.string()}, {"LANG", "C.UTF-8"}, {"TERM", "dumb"}};
    o.workingDirectory = dir_.string();
    o.input = std::move(input);
    return o;
  }

  ProcessResult run(std::vector<std::string> args, std::optional<std::string> input = std::string()) {
    return ProcessRunner::run(TOLVA_CLI_TEST_BINARY, options(std::move(args), std::move(input)));
  }

  tolva::testing::TempDirectory temp_;
  // Must stay below temp_: members are initialised in the order of their declaration, and this
  // reference is taken from temp_.
  const fs::path& dir_ = temp_.path();
};

TEST_F(ShellRunTest, OneShotHelpListsTheOneShotCommands) {
  ProcessResult result = run({"help"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, kOneShotList);
  EXPECT_EQ(result.err, "");
}

TEST_F(ShellRunTest, OneShotVersionPrintsOneEmptyLine) {
  ProcessResult result = run({"version"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "\n");
}

// An empty argument still counts as an argument: no prompt is printed, whereas a run without
// arguments starts the shell.
TEST_F(ShellRunTest, OneShotWithOneEmptyArgumentRunsNothing) {
  ProcessResult result = run({""});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
}

// The same message goes to standard output in red and to the error stream as the cause of the
// runner's failure.
TEST_F(ShellRunTest, OneShotUnknownCommandEndsWithOneAndBothReports) {
  ProcessResult result = run({"quit"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, R + "No command found for 'quit'" + Z + "\n");
  EXPECT_EQ(result.err, kRunnerFailure + "Caused by: CommandNotFound: No command found for 'quit'\n");
}

// Status 2 marks a command line that the parser rejects; an unknown command or one that fails
// while running gives 1.
TEST_F(ShellRunTest, OneShotParseFailureEndsWithTwo) {
  ProcessResult result = run({"script"});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.out, R + "Missing mandatory option '--file'" + Z + "\n");
  EXPECT_EQ(result.err,
            kRunnerFailure + "Caused by: CommandParserExceptionsException: Command parser resulted errors\n");
}

// Both words are taken together as one command name. The first red line is the plain message, the
// second adds the exception's name; a piped run prints a hint to use stacktrace in place of the
// second.
TEST_F(ShellRunTest, OneShotCommandFailureEndsWithOneAndItsFullDescription) {
  ProcessResult result = run({"help", "no", "such"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, R + "Unknown command 'no such'" + Z + "\n" + R +
                            "IllegalArgumentException: Unknown command 'no such'" + Z + "\n");
  EXPECT_EQ(result.err, kRunnerFailure + "Caused by: IllegalArgumentException: Unknown command 'no such'\n");
}

TEST_F(ShellRunTest, OneShotScriptRunsItsLinesAndHelpOptionWorks) {
  // Three lines hold two commands, as the backslash joins help and --help. The expected output
  // starts with the empty line that version prints, so the commands run in the order of the file.
  std::ofstream(dir_ / "s.txt") << "version\nhelp \\\n  --help\n";
  ProcessResult result = run({"script", "s.txt"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out.rfind("\nNAME\n       help - Display help about available commands\n", 0), 0u) << result.out;
}

TEST_F(ShellRunTest, OneShotArgumentWithBlankIsQuoted) {
  // The blank belongs to a single argument; the error names 'no such' as a whole, so it was not
  // split when the arguments became a command line.
  ProcessResult result = run({"help", "--command", "no such"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out.rfind(R + "Unknown command 'no such'" + Z + "\n", 0), 0u) << result.out;
}

TEST_F(ShellRunTest, StartupFailureEndsWithOneAndItsMessage) {
  // These fail before any command runs, so neither a red line nor the runner's failure is printed.
  for (const std::string arg : {"--", "--=x"}) {
    ProcessResult result = run({arg});
    EXPECT_EQ(result.exitStatus, 1) << arg;
    EXPECT_EQ(result.out, "") << arg;
    EXPECT_EQ(result.err, "Invalid argument syntax: " + arg + "\n") << arg;
  }
}

TEST_F(ShellRunTest, PipedRunShowsPromptsAndEndsWithZeroAfterFailures) {
  // Five lines give six prompts: one before each line and one that meets the end of input. The
  // empty line, the blank one and the comment print nothing between their prompts, and the failure
  // of "bogus line" does not reach the exit status.
  ProcessResult result = run({}, std::string("\n   \n// comment\nbogus line\nversion\n"));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, kPrompt + kPrompt + kPrompt + kPrompt + R + "No command found for 'bogus line'" + Z + "\n" +
                            kPrompt + "\n" + kPrompt);
  EXPECT_EQ(result.err, "");
}

TEST_F(ShellRunTest, PipedRunFailedCommandPrintsTwoRedLinesAndGoesOn) {
  // The last error is kept until stacktrace asks for it. A failed command enters the history like
  // any other, and history lists itself too. In the hint, the sequence 22m ends only the bold, so
  // the red runs on to Z.
  ProcessResult result = run({}, std::string("help nope\nstacktrace\nhistory\n"));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out,
            kPrompt + R + "Unknown command 'nope'" + Z + "\n" + R +
                "Details of the error have been omitted. You can use the \x1b[1mstacktrace\x1b[22m command to print the full stacktrace." +
                Z + "\n" + kPrompt + "IllegalArgumentException: Unknown command 'nope'\n" + kPrompt +
                "[help nope, stacktrace, history]\n" + kPrompt);
}

TEST_F(ShellRunTest, PipedRunExitEndsTheRun) {
  // If version still ran after exit, its empty line and another prompt would show.
  ProcessResult result = run({}, std::string("exit\nversion\n"));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, kPrompt);
}

TEST_F(ShellRunTest, InteractiveHelpListsEveryBuiltInCommand) {
  ProcessResult result = run({}, std::string("help\n"));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(result.out.find("       quit, exit: Exit the shell.\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("       stacktrace: Display the full stacktrace of the last error.\n"), std::string::npos);
}

TEST_F(ShellRunTest, HistoryFileWrittenOnRequestOnly) {
  // The count of 3 includes the history command itself. The file written on request ends its lines
  // with CR LF, unlike the shell's own history file, which uses LF alone.
  ProcessResult result = run({}, std::string("help\nversion\nhistory --file h.txt\n"));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(result.out.find("[Wrote 3 entries to h.txt]\n"), std::string::npos) << result.out;
  std::ifstream in(dir_ / "h.txt", std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "help\r\nversion\r\nhistory --file h.txt\r\n");
  // No history file of its own in the user's configuration directory.
  EXPECT_FALSE(fs::exists(dir_ / ".config" / "tolva-cli" / "history"));
}

TEST_F(ShellRunTest, HistoryFileWhenEnabledFromOutside) {
  // The blank before version keeps that line out of the saved history, as the second run shows.
  ProcessOptions first = options({}, std::string("help\n version\nhistory\n"));
  first.environment["SPRING_SHELL_HISTORY_ENABLED"] = "true";
  first.environment["XDG_CONFIG_HOME"] = (dir_ / "config").string();
  ASSERT_EQ(ProcessRunner::run(TOLVA_CLI_TEST_BINARY, first).exitStatus, 0);
  fs::path file = dir_ / "config" / "tolva-cli" / "history";
  ASSERT_TRUE(fs::exists(file));
  // Exactly mode 0600: the owner may read and write, group and others have no access.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // The next run starts with the earlier lines.
  ProcessOptions second = first;
  second.input = "history\n";
  ProcessResult result = ProcessRunner::run(TOLVA_CLI_TEST_BINARY, second);
  // help comes from the first run's file; history was entered in both runs yet is listed once.
  EXPECT_EQ(result.out, kPrompt + "[help, history]\n" + kPrompt);
}

TEST_F(ShellRunTest, HistoryFileIsSavedWhenAnInterruptEndsTheRun) {
  ProcessOptions o = options({}, std::nullopt);
  o.environment["SPRING_SHELL_HISTORY_ENABLED"] = "true";
  o.environment["XDG_CONFIG_HOME"] = (dir_ / "config").string();
  ProcessRunner child(TOLVA_CLI_TEST_BINARY, o);
  ASSERT_TRUE(child.waitForOutput(kPrompt));
  child.write("version\n");
  // The second prompt shows that version has finished before the signal is sent.
  ASSERT_TRUE(child.waitForOutput(kPrompt, std::chrono::seconds(10), 2));
  child.sendSignal(SIGINT);
  // 130 is 128 plus 2, the number of SIGINT. The history has to be written on this way out as
  // well.
  EXPECT_EQ(child.wait().exitStatus, 130);
  std::ifstream in(dir_ / "config" / "tolva-cli" / "history", std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "version\n");
}

TEST_F(ShellRunTest, InterruptWhileWaitingForInputEndsWith130) {
  ProcessRunner child(TOLVA_CLI_TEST_BINARY, options({}, std::nullopt));
  ASSERT_TRUE(child.waitForOutput(kPrompt));
  child.sendSignal(SIGINT);
  ProcessResult result = child.wait();
  EXPECT_EQ(result.exitStatus, 130);
  // Zero means that the process ended through its own exit and was not killed by the signal.
  EXPECT_EQ(result.signal, 0);
}

TEST_F(ShellRunTest, TerminationWhileWaitingForInputEndsWith143) {
  ProcessRunner child(TOLVA_CLI_TEST_BINARY, options({}, std::nullopt));
  ASSERT_TRUE(child.waitForOutput(kPrompt));
  child.write("version\n");
  ASSERT_TRUE(child.waitForOutput(kPrompt, std::chrono::seconds(10), 2));
  child.sendSignal(SIGTERM);
  ProcessResult result = child.wait();
  // 143 is 128 plus 15, the number of SIGTERM.
  EXPECT_EQ(result.exitStatus, 143);
}

// A script read from a FIFO keeps its command running until the FIFO gets a writer: the
// signal arrives while the command runs, then the script's one line "version" is fed.
// Sends the signal while `script` waits for its FIFO to be opened by a writer.
void signalWhileScriptWaits(ProcessRunner& child, const std::string& fifo, int signal) {
  // A failed ASSERT returns only from this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE
  // to stop as well. The FIFO must exist before the script command names it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_TRUE(child.waitForOutput(kPrompt));
  child.write("script " + fifo + "\n");
  // Without this wait the signal could reach the shell at its prompt, where SIGINT ends the run
  // with 130.
  waitUntilOpening(child.pid());
  child.sendSignal(signal);
  ::usleep(100000);
}

void signalDuringScript(ProcessRunner& child, const std::string& fifo, int signal) {
  ASSERT_NO_FATAL_FAILURE(signalWhileScriptWaits(child, fifo, signal));
  // Gives the blocked open its writer, so the script reads its one line, meets the end of the file
  // and finishes.
  ASSERT_TRUE(feedFifo(fifo, "version\n"));
}

TEST_F(ShellRunTest, InterruptDuringACommandDoesNotStopIt) {
  ProcessRunner child(TOLVA_CLI_TEST_BINARY, options({}, std::nullopt));
  ASSERT_NO_FATAL_FAILURE(signalDuringScript(child, dir_ / "lines", SIGINT));
  ASSERT_TRUE(child.waitForOutput(kPrompt, std::chrono::seconds(10), 2));
  // The newline between the prompts is the output of the script's version: the command ran to its
  // end after the signal.
  EXPECT_EQ(child.out(), kPrompt + "\n" + kPrompt);
  // A further command shows that the shell is still usable and that the earlier signal does not
  // end the run later.
  child.write("version\n");
  child.closeInput();
  ProcessResult result = child.wait();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, kPrompt + "\n" + kPrompt + "\n" + kPrompt);
}

TEST_F(ShellRunTest, TerminationDuringACommandEndsAtOnceWith143) {
  // The command is stuck (its file never gets a writer); the request ends the run anyway.
  ProcessRunner child(TOLVA_CLI_TEST_BINARY, options({}, std::nullopt));
  // No writer ever opens the FIFO here, unlike in signalDuringScript, so a program that let the
  // command finish first would hang.
  ASSERT_NO_FATAL_FAILURE(signalWhileScriptWaits(child, dir_ / "lines", SIGTERM));
  ProcessResult result = child.wait();
  EXPECT_EQ(result.exitStatus, 143);
  EXPECT_EQ(result.out, kPrompt);
}

}  // namespace
}  // namespace tolva
