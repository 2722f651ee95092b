#pragma once

// Command registrations shaped like the program's two commands, and a few more, for the
// shell's unit tests. Each target records the values it was called with.

#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/failure/Failure.h"
#include "runtime/shell/CommandRegistration.h"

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

}  // namespace tolva::shell::testing
