/*
 * Derives option names and the implied help option from the plain registration data.
 */
#include "runtime/shell/CommandRegistration.h"

namespace tolva::shell {

// An option with no names at all gives an empty key.
std::string OptionSpec::key() const {
  if (!longNames.empty()) return longNames.front();
  if (!shortNames.empty()) return shortNames.front();
  return {};
}

std::string OptionSpec::displayName() const {
  if (!longNames.empty()) return "--" + longNames.front();
  if (!shortNames.empty()) return "-" + shortNames.front();
  return {};
}

// Zero arity makes it a flag without words, and the default position of -1 means it is given by
// name only.
OptionSpec CommandRegistration::helpOption() const {
  OptionSpec help;
  help.longNames = {"help"};
  help.shortNames = {"h"};
  help.arityMin = 0;
  help.arityMax = 0;
  help.description = "help for " + command;
  help.typeName = "";
  return help;
}

// Works on a copy, so the registration's own list never contains the help option.
std::vector<OptionSpec> CommandRegistration::optionsWithHelp() const {
  std::vector<OptionSpec> all = options;
  all.push_back(helpOption());
  return all;
}

}  // namespace tolva::shell
