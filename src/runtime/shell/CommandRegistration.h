#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/shell/BoundValues.h"
#include "runtime/shell/CommandResult.h"

namespace tolva::shell {

// Which runs a command exists in.
enum class InteractionMode { All, InteractiveOnly };

// One option of a command, as plain data.
struct OptionSpec {
  std::vector<std::string> longNames;   // given with "--"
  std::vector<std::string> shortNames;  // given with "-"
  int position = -1;                    // index among the parameters; -1: by name only
  int arityMin = 0;                     // least number of words when given by name
  int arityMax = -1;                    // most number of words; -1: no limit
  bool mandatory = false;
  std::optional<std::string> defaultValue;
  std::string description;
  std::string typeName = "String";      // "String", "String[]" or "File"

  // The key its value is bound under: the first long name, else the first short name.
  std::string key() const;
  // The name as a message or synopsis shows it: "--long", else "-s".
  std::string displayName() const;
  bool isList() const { return typeName == "String[]"; }
};

// What the shell knows of one command, as plain data: the program's commands and the
// built-in ones are registered the same way.
struct CommandRegistration {
  std::string command;               // words separated by single blanks; case matters
  std::vector<std::string> aliases;  // further command texts for the same registration
  std::string group;                 // empty or blank: listed under "Default"
  std::string description;
  InteractionMode interactionMode = InteractionMode::All;
  std::vector<OptionSpec> options;   // in parameter order; the help option is implied
  std::function<CommandResult(const BoundValues&)> target;

  // The help option every command carries after its own: --help / -h.
  OptionSpec helpOption() const;
  // The options in order with the help option last.
  std::vector<OptionSpec> optionsWithHelp() const;
};

}  // namespace tolva::shell
