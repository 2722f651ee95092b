#include "support/PtySession.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace tolva::testing {

PtySession::PtySession(const std::string& program, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& environment,
                       const std::string& workingDirectory) {
  std::vector<std::string> argStrings{program};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : argStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings;
  for (const auto& [key, value] : environment) envStrings.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (auto& entry : envStrings) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // A fixed size of 40 rows by 120 columns keeps line wrapping the same wherever the tests run.
  struct winsize size {};
  size.ws_row = 40;
  size.ws_col = 120;
  // forkpty also makes the new terminal the child's controlling terminal, which is what turns a
  // typed Ctrl-C into SIGINT.
  pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    // Blocked and ignored signals survive execve, so settings of the test runner would otherwise
    // reach the program.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    if (!workingDirectory.empty() && ::chdir(workingDirectory.c_str()) != 0) ::_exit(126);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
}

PtySession::~PtySession() {
  if (!exited_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
}

void PtySession::type(const std::string& keys) {
  // The line editor switches the terminal out of line mode after it shows the prompt, and
  // that switch discards input not yet read: keys typed before it would be lost. Wait for it
  // (briefly: a terminal that stays in line mode gets the keys all the same).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  termios mode{};
  while (::tcgetattr(master_, &mode) == 0 && (mode.c_lflag & ICANON) != 0 &&
         std::chrono::steady_clock::now() < deadline) {
    readSome(10);
  }
  size_t written = 0;
  while (written < keys.size()) {
    ssize_t n = ::write(master_, keys.data() + written, keys.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    written += static_cast<size_t>(n);
  }
}

bool PtySession::readSome(int waitMs) {
  pollfd fd{master_, POLLIN, 0};
  int ready = ::poll(&fd, 1, waitMs);
  // True means only that the terminal isn't known to be closed; nothing need have been read.
  if (ready <= 0) return true;
  char buffer[4096];
  ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n > 0) {
    output_.append(buffer, static_cast<size_t>(n));
    return true;
  }
  return !(n == 0 || (n < 0 && errno == EIO));  // EIO: the child closed the terminal
}

// Counts over everything shown so far, without overlaps, and looks before reading, so text that
// has already arrived is found at once. The text must not be empty, because the search moves on by
// its length.
bool PtySession::waitFor(const std::string& text, int count, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  auto found = [&] {
    int seen = 0;
    for (size_t at = output_.find(text); at != std::string::npos; at = output_.find(text, at + text.size())) {
      ++seen;
    }
    return seen >= count;
  };
  while (!found()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (!readSome(50)) return found();
  }
  return true;
}

int PtySession::wait(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!exited_) {
    // Reading goes on while waiting, since a child blocked on a full terminal would never exit.
    readSome(20);
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      exited_ = true;
      status_ = -1;
    }
  }
  // The child's last output may still sit in the terminal after it has ended, so it is read until
  // the terminal is closed or empty.
  while (readSome(0)) {
    pollfd fd{master_, POLLIN, 0};
    if (::poll(&fd, 1, 0) <= 0) break;
  }
  return status_;
}

}  // namespace tolva::testing
