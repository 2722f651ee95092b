#pragma once

// Command registrations shaped like the program's two commands, and a few more, for the
// shell's unit tests. Each target records the values it was called with.

#include <stdexcept>
#include <string>
#include <vector>

#include <memory>

#include "runtime/failure/Failure.h"
#include "runtime/shell/BuiltinCommands.h"
#include "runtime/shell/CommandRegistration.h"
#include "runtime/shell/LineParser.h"
#include "runtime/shell/Shell.h"

namespace tolva::shell::testing {

inline OptionSpec textOption(std::string name, int position, bool mandatory = false) {
  OptionSpec option;
  option.longNames = {std::move(name)};
  option.position = position;
  option.mandatory = mandatory;
  return option;
}

struct Calls {
  std::vector<BoundValues> values;
};

inline CommandRegistration queryApi(Calls* calls = nullptr) {
  CommandRegistration registration;
  registration.command = "query api";
  registration.group = "Tolva Shell";
  registration.options = {textOption("searchParam", 0, true), textOption("searchValue", 1, true)};
  registration.target = [calls](const BoundValues& values) {
    if (calls) calls->values.push_back(values);
    return CommandResult::empty();
  };
  return registration;
}

inline CommandRegistration screenMx(Calls* calls = nullptr) {
  CommandRegistration registration;
  registration.command = "screen mx";
  registration.group = "Tolva Shell";
  OptionSpec directory = textOption("directory", 0);
  directory.defaultValue = ".";
  registration.options = {directory};
  registration.target = [calls](const BoundValues& values) {
    if (calls) calls->values.push_back(values);
    return CommandResult::empty();
  };
  return registration;
}

// A command whose operation fails with a failure that has a cause.
inline CommandRegistration failing() {
  CommandRegistration registration;
  registration.command = "fail now";
  registration.group = "Test";
  registration.description = "Always fails.";
  registration.target = [](const BoundValues&) -> CommandResult {
    throw Failure("ResourceAccessException", "I/O error on POST request",
                  std::make_exception_ptr(Failure("ConnectException", "Connection refused")));
  };
  return registration;
}

// A command that returns a text.
inline CommandRegistration echo() {
  CommandRegistration registration;
  registration.command = "echo";
  registration.target = [](const BoundValues& values) {
    return CommandResult::text(values.getText("value").value_or("(none)"));
  };
  registration.options = {textOption("value", 0)};
  return registration;
}

// A command with a list option.
inline CommandRegistration listing(Calls* calls = nullptr) {
  CommandRegistration registration;
  registration.command = "list";
  OptionSpec items = textOption("items", 0);
  items.shortNames = {"i"};
  items.typeName = "String[]";
  registration.options = {items};
  registration.target = [calls](const BoundValues& values) {
    if (calls) calls->values.push_back(values);
    return CommandResult::empty();
  };
  return registration;
}

// A shell with the built-in commands and every test command above.
inline std::unique_ptr<Shell> shellWithTestCommands(Console& console, RunMode mode, Calls* calls,
                                                    BuiltinCommands::Context context = {}) {
  auto shell = std::make_unique<Shell>(console, mode, false);
  BuiltinCommands::registerAll(*shell, std::move(context));
  shell->catalog().add(queryApi(calls));
  shell->catalog().add(screenMx(calls));
  shell->catalog().add(failing());
  shell->catalog().add(echo());
  shell->catalog().add(listing(calls));
  return shell;
}

// Runs one line as a one-shot run does; returns the failure that ended the run, if any.
inline std::exception_ptr runOneShotLine(Shell& shell, const std::string& line) {
  SingleLineInput input(LineParser::splitOneShot(line), line);
  try {
    shell.run(input);
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

}  // namespace tolva::shell::testing
