#include "runtime/terminal/Signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace tolva::terminal {

namespace {

int pipeFds[2] = {-1, -1};
volatile sig_atomic_t pendingSignal = 0;
volatile sig_atomic_t commandDepth = 0;
volatile sig_atomic_t starting = 0;
volatile sig_atomic_t interruptRequest = 0;

void wake() {
  if (pipeFds[1] >= 0) {
    char byte = 1;
    ssize_t ignored = ::write(pipeFds[1], &byte, 1);
    (void)ignored;
  }
}

// Async-signal-safe: flags and one write(2).
void onSignal(int signal) {
  int savedErrno = errno;
  if (starting) {
    // Start-up reads settings and makes components; nothing has been printed and nothing
    // needs closing, and a slow or blocked read must not keep the program alive.
    ::_exit(128 + signal);
  }
  if (commandDepth > 0) {
    if (signal != SIGINT) {
      // A termination request does not wait for the command: a call that hangs must not keep
      // the program alive. Everything printed has been written already, and closing the
      // components would only free memory (an enabled history file misses this session).
      ::_exit(128 + signal);
    }
    interruptRequest = 1;
  } else {
    pendingSignal = signal;
    wake();
  }
  errno = savedErrno;
}

void drain() {
  if (pipeFds[0] < 0) return;
  char buffer[64];
  while (::read(pipeFds[0], buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

void Signals::install() {
  starting = 1;
  if (pipeFds[0] < 0) {
    if (::pipe(pipeFds) == 0) {
      for (int fd : pipeFds) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
      }
    }
  }
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  // Restarted calls keep a running command unaffected (a blocking open or read goes on);
  // the readers wait in poll(2), which returns on a signal anyway.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

void Signals::startupDone() { starting = 0; }

void Signals::uninstall() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

int Signals::wakeFd() { return pipeFds[0]; }

int Signals::pending() { return pendingSignal; }

void Signals::throwIfPending() {
  int signal = pendingSignal;
  if (signal != 0) {
    drain();
    throw SignalExit{signal};
  }
}

bool Signals::takeInterrupt() {
  if (pendingSignal != SIGINT) return false;
  pendingSignal = 0;
  drain();
  return true;
}

void Signals::enterCommand() { commandDepth = commandDepth + 1; }

void Signals::leaveCommand() { commandDepth = commandDepth - 1; }

bool Signals::interruptionRequested() { return interruptRequest != 0; }

}  // namespace tolva::terminal
