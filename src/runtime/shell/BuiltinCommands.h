#pragma once

#include <string>

#include "runtime/failure/Failure.h"
#include "runtime/shell/Shell.h"
#include "runtime/terminal/History.h"

namespace tolva::shell {

// The shell's standard commands: help, clear, quit/exit, stacktrace, script, history and
// version, in the group "Built-In Commands".
class BuiltinCommands {
 public:
  struct Context {
    // The line reader's in-memory history; null in a run without a line reader.
    const terminal::History* history = nullptr;
    // What clear writes: the terminal's clear-screen sequence, empty on a plain console.
    std::string clearSequence;
  };

  // Adds the built-in registrations to the shell's catalog, in their fixed order.
  static void registerAll(Shell& shell, Context context);

  // The failure of a file that cannot be opened: its message names the file.
  static Failure fileFailure(const std::string& path, int error);
};

}  // namespace tolva::shell
