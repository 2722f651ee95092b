#pragma once

#include <string>
#include <vector>

#include "agent/config/ConfigurationObject.h"
#include "runtime/shell/CommandRegistration.h"

namespace tolva {

// The program's own components as the shell sees them: their command registrations, added
// to the catalog beside the built-in commands, and one closing step that runs exactly
// once on every way the program ends.
class ProgramComponents {
 public:
  virtual ~ProgramComponents() = default;
  // The program's commands.
  virtual std::vector<shell::CommandRegistration> commandRegistrations() = 0;
  // The prompt of the interactive run, asked for before every line read.
  virtual std::string prompt() = 0;
  // Closes the components (in reverse order of their making).
  virtual void close() = 0;
};

// The program: start-up, the shell run, the exit status.
class Application : public ConfigurationObject {
 public:
  // Runs the program with its command-line arguments (without the program name) and
  // returns the process's exit status: 0 after a normal end, 2 when the one-shot command
  // failed in option parsing, 1 for any other failed run or start-up and for a one-shot
  // run whose command reported its own failure, 130 / 143 for an interrupt / termination
  // signal during start-up or outside a command.
  static int main(const std::vector<std::string>& args);
};

}  // namespace tolva
