#include "support/ProcessRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tolva::testing {

namespace {

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Counts matches that don't overlap: "aa" occurs once in "aaa". An empty needle has to return
// early, since the search would never advance.
size_t occurrences(const std::string& haystack, const std::string& needle) {
  if (needle.empty()) return 0;
  size_t count = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

}  // namespace

TempDirectory::TempDirectory(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the X characters in place, so it needs a writable buffer, and the real name
  // is known only afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  // The overload with an error code is used because an exception must not leave the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ProcessRunner::ProcessRunner(const std::string& program, const ProcessOptions& options)
    : timeout_(options.timeout) {
  int inPipe[2], outPipe[2], errPipe[2];
  if (::pipe(inPipe) != 0 || ::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // Build everything the child needs before fork: the child only calls async-safe functions.
  std::vector<std::string> argStrings{program};
  argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (auto& arg : argStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings;
  for (const auto& [key, value] : options.environment) envStrings.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (auto& entry : envStrings) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const char* inputPath = options.inputPath ? options.inputPath->c_str() : nullptr;

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::dup2(inPipe[0], STDIN_FILENO);
    ::dup2(outPipe[1], STDOUT_FILENO);
    ::dup2(errPipe[1], STDERR_FILENO);
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) ::close(fd);
    if (inputPath) {
      int fd = ::open(inputPath, O_RDONLY);
      if (fd < 0) ::_exit(125);
      ::dup2(fd, STDIN_FILENO);
      ::close(fd);
    }
    for (int fd : options.closedDescriptors) ::close(fd);
    // Start with the default signal actions and nothing blocked, whatever the test runner set.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    if (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0) ::_exit(126);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(inPipe[0]);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  in_ = inPipe[1];
  out_ = outPipe[0];
  err_ = errPipe[0];
  setNonBlocking(in_);
  setNonBlocking(out_);
  setNonBlocking(err_);
  ::fcntl(in_, F_SETFD, FD_CLOEXEC);
  ::fcntl(out_, F_SETFD, FD_CLOEXEC);
  ::fcntl(err_, F_SETFD, FD_CLOEXEC);
  if (options.input) {
    write(*options.input);
    closeInput();
  }
}

ProcessRunner::~ProcessRunner() {
  if (!exited_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    reap(true);
  }
  for (int fd : {in_, out_, err_}) {
    if (fd >= 0) ::close(fd);
  }
}

ProcessResult ProcessRunner::run(const std::string& program, const ProcessOptions& options) {
  ProcessRunner runner(program, options);
  return runner.wait();
}

void ProcessRunner::write(const std::string& bytes) {
  pendingInput_ += bytes;
  // Hand the bytes over now (collecting output meanwhile, so neither side blocks).
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Bytes still unsent after ten seconds stay queued, and the next pump() goes on with them.
  pump(deadline, [this] { return pendingInput_.empty() || in_ < 0; });
}

void ProcessRunner::closeInput() {
  closeInputWhenWritten_ = true;
  if (pendingInput_.empty() && in_ >= 0) {
    ::close(in_);
    in_ = -1;
  }
}

template <typename Predicate>
bool ProcessRunner::pump(std::chrono::steady_clock::time_point deadline, Predicate done) {
  for (;;) {
    if (done()) return true;
    // With both outputs closed no more text can arrive, so the predicate gets one last look.
    if (out_ < 0 && err_ < 0) return done();
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    int waitMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
    pollfd fds[3];
    nfds_t count = 0;
    int outIndex = -1, errIndex = -1, inIndex = -1;
    if (out_ >= 0) {
      outIndex = static_cast<int>(count);
      fds[count++] = {out_, POLLIN, 0};
    }
    if (err_ >= 0) {
      errIndex = static_cast<int>(count);
      fds[count++] = {err_, POLLIN, 0};
    }
    // Polled only while something is queued. An idle pipe is nearly always writable, so poll would
    // return at once and the loop would spin.
    if (in_ >= 0 && !pendingInput_.empty()) {
      inIndex = static_cast<int>(count);
      fds[count++] = {in_, POLLOUT, 0};
    }
    // An interrupted poll isn't an error: revents are still 0, so this pass does nothing and the
    // loop goes round again.
    int ready = ::poll(fds, count, std::min(waitMs, 100));
    if (ready < 0 && errno != EINTR) return false;
    auto drain = [](int& fd, std::string& into) {
      char buffer[4096];
      for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
          into.append(buffer, static_cast<size_t>(n));
          continue;
        }
        // Closes the descriptor at end of output or on a real error, and sets the member itself to
        // -1 through the reference. EAGAIN only means the pipe is empty for now.
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          ::close(fd);
          fd = -1;
        }
        return;
      }
    };
    if (outIndex >= 0 && fds[outIndex].revents != 0) drain(out_, result_.out);
    if (errIndex >= 0 && fds[errIndex].revents != 0) drain(err_, result_.err);
    if (inIndex >= 0 && fds[inIndex].revents != 0) {
      if ((fds[inIndex].revents & (POLLERR | POLLHUP)) != 0) {
        pendingInput_.clear();  // the child closed its input
      } else {
        ssize_t n = ::write(in_, pendingInput_.data(), pendingInput_.size());
        // The pipe may take only part of the bytes, so only that part is removed from the queue.
        if (n > 0) pendingInput_.erase(0, static_cast<size_t>(n));
        if (n < 0 && errno == EPIPE) pendingInput_.clear();
      }
    }
    if (closeInputWhenWritten_ && pendingInput_.empty() && in_ >= 0) {
      ::close(in_);
      in_ = -1;
    }
  }
}

// The count covers all output since the start, so waiting for a second prompt needs a count of 2.
bool ProcessRunner::waitForOutput(const std::string& text, std::chrono::milliseconds timeout, int count) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  return pump(deadline, [&] { return occurrences(result_.out, text) >= static_cast<size_t>(count); });
}

void ProcessRunner::sendSignal(int signal) {
  if (!exited_ && pid_ > 0) ::kill(pid_, signal);
}

void ProcessRunner::reap(bool block) {
  if (exited_ || pid_ <= 0) return;
  int status = 0;
  pid_t got = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  if (got != pid_) return;
  exited_ = true;
  if (WIFEXITED(status)) result_.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result_.signal = WTERMSIG(status);
}

ProcessResult ProcessRunner::wait() {
  auto deadline = std::chrono::steady_clock::now() + timeout_;
  // Keep feeding input and collecting output until the child has closed both outputs.
  pump(deadline, [] { return false; });
  // A child may close its outputs and keep running, so its end is polled separately, every 10 ms,
  // up to the same deadline.
  while (!exited_ && std::chrono::steady_clock::now() < deadline) {
    reap(false);
    if (!exited_) ::usleep(10000);
  }
  if (!exited_) {
    result_.timedOut = true;
    ::kill(pid_, SIGKILL);
    reap(true);
  }
  return result_;
}

}  // namespace tolva::testing
