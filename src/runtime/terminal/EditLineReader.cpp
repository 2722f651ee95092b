/*
 * Connects libedit's process-wide callbacks to the reader through variables at file scope. While
 * readline runs, it takes its keys from readKey, which also watches the signal pipe: an interrupt
 * comes back as a bound key whose handler saves the text and ends the read, and a termination
 * signal comes back as EOF. readLine then uses the two flags to tell these endings from a finished
 * line or the real end of input. Completion asks the stored completer for candidates.
 */
#include "runtime/terminal/EditLineReader.h"

// libedit's readline header needs FILE declared first.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <editline/readline.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "runtime/terminal/Signals.h"

namespace tolva::terminal {

namespace {

// A key no terminal sends while the interrupt character raises SIGINT: the key input hands
// it to libedit when an interrupt arrives, and it is bound to onInterruptKey.
constexpr int kInterruptKey = 0x1e;

bool interrupted = false;
bool terminated = false;
std::string textAtInterrupt;
EditLineReader::Completer completer;
std::vector<std::string> matches;

int onInterruptKey(int, int) {
  interrupted = true;
  textAtInterrupt.assign(rl_line_buffer != nullptr ? rl_line_buffer : "",
                         rl_line_buffer != nullptr ? static_cast<size_t>(rl_end) : 0);
  // Makes readline return without waiting for Enter.
  rl_done = 1;
  return 0;
}

int readKey(FILE*) {
  for (;;) {
    struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {Signals::wakeFd(), POLLIN, 0}};
    int count = Signals::wakeFd() >= 0 ? 2 : 1;
    if (::poll(fds, static_cast<nfds_t>(count), -1) < 0) {
      if (errno == EINTR) continue;
      return EOF;
    }
    if (count == 2 && (fds[1].revents & POLLIN) != 0) {
      // takeInterrupt clears the signal and drains the pipe, so one interrupt gives one key;
      // another pending signal stays set for readLine to throw.
      if (Signals::takeInterrupt()) return kInterruptKey;
      if (Signals::pending() != 0) {
        terminated = true;
        return EOF;
      }
      char byte;
      // A byte with no pending signal is stale; left in the pipe, it would make poll return at
      // once forever.
      while (::read(Signals::wakeFd(), &byte, 1) > 0) {
      }
      continue;
    }
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    unsigned char key;
    ssize_t n = ::read(STDIN_FILENO, &key, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return EOF;
    return key;
  }
}

char* nextMatch(const char*, int state) {
  static size_t index;
  if (state == 0) index = 0;
  if (index >= matches.size()) return nullptr;
  // libedit takes ownership of the returned string and frees it, so it must come from malloc.
  return ::strdup(matches[index++].c_str());
}

char** complete(const char* text, int start, int) {
  // Keeps libedit from falling back to file names when there is no match.
  rl_attempted_completion_over = 1;
  matches.clear();
  if (!completer || rl_line_buffer == nullptr) return nullptr;
  std::string before(rl_line_buffer, static_cast<size_t>(start));
  std::string prefix(text);
  for (auto& candidate : completer(before)) {
    if (candidate.compare(0, prefix.size(), prefix) == 0) matches.push_back(candidate);
  }
  if (matches.empty()) return nullptr;
  return rl_completion_matches(text, nextMatch);
}

}  // namespace

EditLineReader::EditLineReader(Completer complete_) {
  completer = std::move(complete_);
  rl_catch_signals = 0;
  rl_getc_function = readKey;
  rl_readline_name = "tolva-cli";
  rl_initialize();
  using_history();
  rl_add_defun("tolva-interrupt", onInterruptKey, kInterruptKey);
  rl_attempted_completion_function = complete;
}

EditLineReader::~EditLineReader() {
  rl_attempted_completion_function = nullptr;
  completer = nullptr;
  clear_history();
}

ReadResult EditLineReader::readLine(const std::string& prompt) {
  // A pending interrupt stays for the key input, which hands it over as the interrupt key.
  if (Signals::pending() != 0 && Signals::pending() != SIGINT) Signals::throwIfPending();
  // The flags outlive a call, so an earlier interrupt would otherwise be reported again.
  interrupted = false;
  terminated = false;
  textAtInterrupt.clear();
  char* line = ::readline(prompt.c_str());
  // Tested before the null check, because the EOF from readKey would otherwise pass for the end of
  // input.
  if (terminated) {
    std::free(line);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    Signals::throwIfPending();
  }
  if (interrupted) {
    std::free(line);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    return {ReadResult::Kind::Interrupted, textAtInterrupt};
  }
  if (line == nullptr) return {ReadResult::Kind::EndOfInput, {}};
  std::string text(line);
  std::free(line);
  return {ReadResult::Kind::Line, std::move(text)};
}

void EditLineReader::remember(const std::string& line) { add_history(line.c_str()); }

}  // namespace tolva::terminal
