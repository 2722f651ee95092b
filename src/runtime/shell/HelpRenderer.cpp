/*
 * Lays out the two help screens as StyledText: the grouped command list and the page for one
 * command. Both work from registration data alone and print nothing. Headings and command names
 * are bold, and the other parts are plain.
 */
#include "runtime/shell/HelpRenderer.h"

#include <algorithm>
#include <map>
#include <string>

namespace tolva::shell {

namespace {

constexpr const char* kIndent = "       ";

bool isBlank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

std::string join(const std::vector<std::string>& items, const std::string& separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

}  // namespace

StyledText HelpRenderer::commandList(const std::vector<const CommandRegistration*>& registrations) {
  // std::map over std::string orders by character code, as the listing wants.
  std::map<std::string, std::vector<const CommandRegistration*>> groups;
  for (const CommandRegistration* registration : registrations) {
    // Commands with a blank group share one section with any whose group is really named
    // "Default".
    std::string group = isBlank(registration->group) ? "Default" : registration->group;
    groups[group].push_back(registration);
  }
  StyledText text;
  text.bold("AVAILABLE COMMANDS").plain("\n");
  for (auto& [group, commands] : groups) {
    text.plain("\n");
    // Sorting is by character code, so upper case comes before lower case; commands with equal
    // texts keep their incoming order.
    std::stable_sort(commands.begin(), commands.end(),
                     [](const CommandRegistration* a, const CommandRegistration* b) {
                       return a->command < b->command;
                     });
    text.bold(group).plain("\n");
    for (const CommandRegistration* command : commands) {
      std::string head = command->command;
      // Aliases follow the command on the same line, as in "quit, exit:".
      for (const auto& alias : command->aliases) head += ", " + alias;
      head += ":";
      text.plain(kIndent).bold(head).plain(" " + command->description + "\n");
    }
  }
  return text;
}

// Writes the sections NAME, SYNOPSIS and OPTIONS, and ends with ALSO KNOWN AS when there are
// aliases. The help option is included like any other, so even a command without options of its
// own has an entry to show.
StyledText HelpRenderer::commandHelp(const CommandRegistration& registration) {
  const std::vector<OptionSpec> options = registration.optionsWithHelp();
  StyledText text;
  text.bold("NAME").plain("\n");
  text.plain(std::string(kIndent) + registration.command + " - " + registration.description + "\n\n");

  text.bold("SYNOPSIS").plain("\n");
  std::string entries;
  for (const OptionSpec& option : options) {
    std::string entry = option.displayName() + " " + option.typeName;
    // Brackets mark a mandatory option here: a required file shows as "[--file File]", an optional
    // one as "--file File".
    if (option.mandatory) entry = "[" + entry + "]";
    // The leading blank separates each entry from the command name or the entry before it.
    entries += " " + entry;
  }
  text.plain(kIndent).bold(registration.command).plain(entries + "\n\n");

  text.bold("OPTIONS").plain("\n");
  for (size_t i = 0; i < options.size(); ++i) {
    const OptionSpec& option = options[i];
    // The blank line goes between options, so none precedes the first.
    if (i > 0) text.plain("\n");
    std::vector<std::string> names;
    for (const auto& name : option.longNames) names.push_back("--" + name);
    for (const auto& name : option.shortNames) names.push_back("-" + name);
    // All names are shown, long ones first, as in "--command or -C String[]".
    text.plain(std::string(kIndent) + join(names, " or ") + " " + option.typeName + "\n");
    // A missing description still takes up a line, so each option keeps the same three-line
    // layout.
    if (option.description.empty()) {
      text.plain("\n");
    } else {
      text.plain(std::string(kIndent) + option.description + "\n");
    }
    // Gives "[Mandatory]", "[Optional]" or, with a default of x, "[Optional, default = x]".
    std::string state = option.mandatory ? "[Mandatory" : "[Optional";
    if (option.defaultValue) state += ", default = " + *option.defaultValue;
    state += "]";
    text.plain(std::string(kIndent) + state + "\n");
  }

  if (!registration.aliases.empty()) {
    text.plain("\n").bold("ALSO KNOWN AS").plain("\n");
    text.plain(std::string(kIndent) + join(registration.aliases, ", ") + "\n");
  }
  return text;
}

}  // namespace tolva::shell
