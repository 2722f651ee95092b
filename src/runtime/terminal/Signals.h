#pragma once

namespace tolva::terminal {

// Thrown (not a Failure: nothing in the shell catches it) when an interrupt or termination
// signal arrived while no command ran; the program closes its components and exits with
// 128 plus the signal number.
struct SignalExit {
  int signal;
};

// The process's interrupt (SIGINT) and termination (SIGTERM) handling. The handlers only
// record the signal and write one byte to a self-pipe, so a blocked read wakes up; all
// further work happens on the main thread. During start-up either signal ends the program
// at once (128 + the signal); while a command runs, an interrupt only sets the
// interruption request, and a termination request ends the program at once (128 + 15).
class Signals {
 public:
  // Installs the handlers (once per process) and enters start-up.
  static void install();
  // Leaves start-up: from now on a signal outside a command is pending until the main
  // thread takes it, so the components are closed first.
  static void startupDone();
  // Restores the default actions.
  static void uninstall();

  // The read end of the self-pipe: readable when a signal is pending.
  static int wakeFd();

  // The signal that arrived outside a command and is not handled yet, or 0.
  static int pending();
  // Throws SignalExit when a signal is pending; drains the pipe first.
  static void throwIfPending();
  // Takes a pending interrupt for the line editor (which treats it as its own key):
  // returns true and clears it when the pending signal is an interrupt.
  static bool takeInterrupt();

  // Marks a command as running (nests).
  static void enterCommand();
  static void leaveCommand();

  // Whether an interrupt arrived while a command ran; it stays set.
  static bool interruptionRequested();
};

}  // namespace tolva::terminal
