// The exit status and the ends of a run in the cases a calling script relies on: a screening
// that stopped at a failure, a signal during a start-up that hangs, and standard streams
// that are closed or cannot be read.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "e2e/ProgramFixture.h"

namespace tolva::e2e {
namespace {

using ProgramStatusTest = ProgramFixture;

const std::string kPrompt = "tolva:> ";
const std::string kHint = kRed +
                          "Details of the error have been omitted. You can use the \x1b[1mstacktrace\x1b[22m "
                          "command to print the full stacktrace." +
                          kReset + "\n";
const std::vector<Party> kClean{{"Alice Example", "DE"}, {"Bob Example", "AT"}};

TEST_F(ProgramStatusTest, OneShotScreeningThatReportedAFailureEndsWithOne) {
  struct Case {
    std::string what;
    std::function<void(const fs::path&)> make;  // fills the directory "in"
    std::string report;                         // standard error, whole or its start
  };
  const Case cases[] = {
      {"missing directory", [](const fs::path&) {},
       "NoSuchFileException: in: No such file or directory\n"},
      {"entry that is not UTF-8",
       [](const fs::path& in) { writeFile(in / ".DS_Store", std::string("\0\0\0\1Bud1\xff\xfe", 10)); },
       "MalformedInputException: Input length = 1: in/.DS_Store is not valid UTF-8 at byte offset 8\n"},
      {"sub-directory", [](const fs::path& in) { fs::create_directories(in / "sub"); },
       "IOException: in/sub: Is a directory\n"},
      {"text that is no message", [](const fs::path& in) { writeFile(in / "README.txt", "Screen these.\n"); },
       "[Fatal Error] :1:1: Content is not allowed in prolog.\n"},
      {"failed service call", [](const fs::path& in) { writeFile(in / "one.xml", pacs008("MSG-1", kClean)); },
       "HttpServerErrorException.InternalServerError: 500 Internal Server Error: [no body]\n"},
  };
  startScreeningService({}, {"Alice Example"});
  for (const Case& c : cases) {
    fs::remove_all(work() / "in");
    if (c.what != "missing directory") fs::create_directories(work() / "in");
    c.make(work() / "in");
    ProcessResult result = run({"screen", "mx", "--directory", "in"});
    EXPECT_EQ(result.exitStatus, 1) << c.what;
    EXPECT_EQ(result.err.rfind(c.report, 0), 0u) << c.what << "\n" << result.err;
    // The command's own report only: no report of a failed run follows it.
    EXPECT_EQ(result.err.find("Failed to execute ApplicationRunner"), std::string::npos) << c.what;
    EXPECT_EQ(result.out.find(kRed), std::string::npos) << c.what << "\n" << result.out;
  }
}

TEST_F(ProgramStatusTest, OneShotScreeningOfEveryEntryEndsWithZero) {
  startScreeningService({});
  fs::create_directories(work() / "empty");
  writeFile(work() / "in" / "one.xml", pacs008("MSG-1", kClean));
  for (const std::string directory : {"empty", "in"}) {
    ProcessResult result = run({"screen", "mx", "--directory", directory});
    EXPECT_EQ(result.exitStatus, 0) << directory;
    EXPECT_EQ(result.err, "") << directory;
  }
}

TEST_F(ProgramStatusTest, ScreeningFailureKeepsTheStatusOfPipedRunsAndMarksOneShotScripts) {
  const std::string report = "NoSuchFileException: missing: No such file or directory\n";
  ProcessResult piped = run({}, environment(), "screen mx --directory missing\nversion\n");
  EXPECT_EQ(piped.exitStatus, 0);
  EXPECT_EQ(piped.out, kPrompt + kPrompt + "\n" + kPrompt);
  EXPECT_EQ(piped.err, report);

  // A one-shot script goes on after the failed screening, and its run ends with 1.
  writeFile(work() / "lines", "screen mx --directory missing\nversion\n");
  ProcessResult script = run({"script", "lines"});
  EXPECT_EQ(script.exitStatus, 1);
  EXPECT_EQ(script.out, "\n");
  EXPECT_EQ(script.err, report);
}

// Opens the writing end of a FIFO once the program has opened it for reading; -1 when it
// did not in time. Held open, it keeps the program's read waiting.
int openWriterOnceRead(const std::string& fifo) {
  for (int attempt = 0; attempt < 400; ++attempt) {
    int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) return fd;
    ::usleep(25000);
  }
  return -1;
}

TEST_F(ProgramStatusTest, SignalDuringAStartUpThatHangsEndsTheProgramAtOnce) {
  // The configuration file is a FIFO with a writer that never writes: reading the settings
  // would wait for ever.
  const std::string fifo = (work() / "application.properties").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    int signal;
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {{SIGINT, {}, 130}, {SIGTERM, {}, 143}, {SIGTERM, {"help"}, 143}};
  for (const Case& c : cases) {
    ProcessOptions o = options(c.args, environment(), std::nullopt);
    o.timeout = std::chrono::seconds(20);  // only guards against a hang
    ProcessRunner child(TOLVA_CLI_TEST_BINARY, o);
    int writer = openWriterOnceRead(fifo);
    ASSERT_GE(writer, 0) << "the program never opened its configuration file";
    child.sendSignal(c.signal);
    ProcessResult result = child.wait();
    ::close(writer);
    EXPECT_FALSE(result.timedOut) << c.signal;
    EXPECT_EQ(result.signal, 0) << c.signal;
    EXPECT_EQ(result.exitStatus, c.status) << c.signal;
    EXPECT_EQ(result.out, "") << c.signal;
  }
}

TEST_F(ProgramStatusTest, ClosedStandardStreamsNeitherHangNorTakeEachOthersPlace) {
  struct Case {
    std::string what;
    std::vector<int> closed;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      // A closed input is an empty one: the run ends as at the end of the input.
      {"input", {0}, {}, 0, kPrompt, ""},
      {"all three", {0, 1, 2}, {}, 0, "", ""},
      {"output", {1}, {"screen", "mx", "--directory", "missing"}, 1, "",
       "NoSuchFileException: missing: No such file or directory\n"},
      {"error", {2}, {"version"}, 0, "\n", ""},
  };
  for (const Case& c : cases) {
    ProcessOptions o = options(c.args, environment(), std::nullopt);
    o.closedDescriptors = c.closed;
    o.timeout = std::chrono::seconds(20);  // only guards against a hang
    ProcessResult result = ProcessRunner::run(TOLVA_CLI_TEST_BINARY, o);
    EXPECT_FALSE(result.timedOut) << c.what;
    EXPECT_EQ(result.exitStatus, c.status) << c.what;
    EXPECT_EQ(result.out, c.out) << c.what;
    EXPECT_EQ(result.err, c.err) << c.what;
  }
}

TEST_F(ProgramStatusTest, InputThatCannotBeReadIsReportedOnceAndEndsTheRun) {
  ProcessOptions o = options({}, environment(), std::nullopt);
  o.inputPath = work().string();
  o.timeout = std::chrono::seconds(20);  // only guards against a hang
  ProcessResult result = ProcessRunner::run(TOLVA_CLI_TEST_BINARY, o);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, kPrompt + kRed + "standard input: Is a directory" + kReset + "\n" + kHint + kPrompt);
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace tolva::e2e
