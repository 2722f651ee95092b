#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/shell/CommandRegistration.h"

namespace tolva::shell {

// The run's mode: decides which commands exist and how failures are reported.
enum class RunMode { Interactive, NonInteractive };

// The command found for a line: its registration and how many words its text spans.
struct CommandMatch {
  const CommandRegistration* registration = nullptr;
  std::string commandText;  // the command text or alias that matched
};

// Every command text and alias mapped to its registration. Each query sees only the
// registrations that exist in the given mode.
class CommandCatalog {
 public:
  // Adds a registration; a later one with the same text replaces the earlier.
  void add(CommandRegistration registration);

  // The registrations of the mode, each once, in the order they were added.
  std::vector<const CommandRegistration*> registrations(RunMode mode) const;

  // Every command text and alias of the mode.
  std::vector<std::string> commandTexts(RunMode mode) const;

  // The registration whose command text or alias equals the text exactly, or null.
  const CommandRegistration* find(const std::string& text, RunMode mode) const;

  // The longest command text or alias that equals the line text or begins it followed by
  // a blank; no registration when none does.
  CommandMatch longestMatch(const std::string& lineText, RunMode mode) const;

 private:
  static bool exists(const CommandRegistration& registration, RunMode mode);

  std::vector<std::unique_ptr<CommandRegistration>> registrations_;
};

}  // namespace tolva::shell
