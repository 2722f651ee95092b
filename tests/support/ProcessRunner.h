#pragma once

// Runs a program as a child process for end-to-end tests.
//
//   ProcessOptions options;
//   options.args = {"help"};
//   options.environment = {{"HOME", dir}};
//   options.workingDirectory = dir;
//   options.input = "";                      // bytes on standard input, then end of input
//   ProcessResult result = ProcessRunner::run(TOLVA_CLI_TEST_BINARY, options);
//   EXPECT_EQ(result.exitStatus, 0);
//
// For a conversation, leave options.input unset so standard input stays an open pipe:
//   ProcessRunner child(TOLVA_CLI_TEST_BINARY, options);
//   child.waitForOutput("tolva:> ");
//   child.write("help\n");
//   child.sendSignal(SIGINT);
//   ProcessResult result = child.wait();
//
// options.inputPath gives the child a file (or directory) as standard input instead of the
// pipe (one that cannot be opened ends the child with status 125);
// options.closedDescriptors starts it with standard streams closed.
//
// The child gets exactly the given environment (nothing is inherited) and runs in the given
// working directory. Standard output and standard error are captured separately. A child
// still running when the runner is destroyed, or when a wait times out, is killed.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tolva::testing {

// A fresh directory under the system's temporary directory, removed with its contents
// when the object goes: the working directory or HOME of a child under test.
class TempDirectory {
 public:
  explicit TempDirectory(const std::string& prefix = "tolva-test");
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of an entry inside the directory.
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

struct ProcessOptions {
  std::vector<std::string> args;                  // the arguments, without the program
  std::map<std::string, std::string> environment;  // the child's whole environment
  std::string workingDirectory;                    // empty: the runner's own (avoid in tests)
  std::optional<std::string> input;                // set: written, then input closed
  std::optional<std::string> inputPath;            // set: standard input is this path, opened
                                                  // for reading (a file, a directory)
  std::vector<int> closedDescriptors;              // of 0, 1, 2: closed in the child; what
                                                  // it writes there is not captured
  std::chrono::milliseconds timeout{30000};        // for run() and wait()
};

struct ProcessResult {
  int exitStatus = -1;  // the exit status; -1 when the child ended by a signal
  int signal = 0;       // the signal that ended the child, or 0
  bool timedOut = false;
  std::string out;      // everything the child wrote to standard output
  std::string err;      // everything the child wrote to standard error
};

class ProcessRunner {
 public:
  // Starts the program. Throws std::runtime_error when it cannot be started.
  ProcessRunner(const std::string& program, const ProcessOptions& options);
  ~ProcessRunner();
  ProcessRunner(const ProcessRunner&) = delete;
  ProcessRunner& operator=(const ProcessRunner&) = delete;

  // Starts the program, feeds its input and waits for it to end.
  static ProcessResult run(const std::string& program, const ProcessOptions& options);

  // Writes bytes to the child's standard input (what the pipe cannot take at once is
  // written while the runner waits next).
  void write(const std::string& bytes);
  // Closes the child's standard input once the queued bytes are written.
  void closeInput();
  // Waits until standard output holds the text at least `count` times in all; false on
  // time-out or when the child ended first.
  bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10),
                     int count = 1);
  // Sends a signal to the child.
  void sendSignal(int signal);
  // Waits for the child to end (killing it after the options' time-out) and returns all.
  ProcessResult wait();

  const std::string& out() const { return result_.out; }
  const std::string& err() const { return result_.err; }
  pid_t pid() const { return pid_; }

 private:
  // Moves bytes between the pipes until the predicate holds, the child's output ends, or
  // the deadline passes. Returns whether the predicate held.
  template <typename Predicate>
  bool pump(std::chrono::steady_clock::time_point deadline, Predicate done);
  void reap(bool block);

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string pendingInput_;
  bool closeInputWhenWritten_ = false;
  bool exited_ = false;
  std::chrono::milliseconds timeout_;
  ProcessResult result_;
};

}  // namespace tolva::testing
