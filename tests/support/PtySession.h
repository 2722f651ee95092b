#pragma once

// Runs a program on a pseudo-terminal, as an operator at a terminal would:
//
//   PtySession session(TOLVA_CLI_TEST_BINARY, {}, {{"TERM", "xterm"}, {"HOME", dir}}, dir);
//   ASSERT_TRUE(session.waitFor("tolva:> "));
//   session.type("version\r");
//   session.type("\x03");          // Ctrl-C, delivered by the terminal as SIGINT
//   int status = session.wait();
//
// Standard input, output and error of the child are the terminal; everything it shows is
// collected in output(). The child gets exactly the given environment. A child still
// running when the session is destroyed is killed.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace tolva::testing {

class PtySession {
 public:
  // Starts the program on a new pseudo-terminal. Throws std::runtime_error on failure.
  PtySession(const std::string& program, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& environment, const std::string& workingDirectory);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Sends keys to the terminal.
  void type(const std::string& keys);
  // Waits until the output holds the text at least `count` times; false on time-out or
  // when the child closed the terminal first.
  bool waitFor(const std::string& text, int count = 1,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Waits for the child to end and returns its exit status (-1 when a signal ended it or
  // it was killed after the time-out).
  int wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // Everything the terminal showed so far.
  const std::string& output() const { return output_; }

 private:
  // Reads what is there within the wait; false when the terminal is closed.
  bool readSome(int waitMs);

  pid_t pid_ = -1;
  int master_ = -1;
  bool exited_ = false;
  int status_ = -1;
  std::string output_;
};

}  // namespace tolva::testing
