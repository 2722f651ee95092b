#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/settings/PropertySources.h"
#include "runtime/settings/StartupFailure.h"

namespace tolva {

// What start-up reads its configuration from; tests pass their own.
struct SettingsInput {
  std::vector<std::string> args;                                   // the command-line arguments
  std::vector<std::pair<std::string, std::string>> environment;    // name, value
  std::filesystem::path workingDirectory;
};

// The program's configuration, read once at start-up. Sources, highest precedence first:
// "--key=value" arguments, the JSON object in SPRING_APPLICATION_JSON, environment variables
// (the key, or its upper-case form with "_" for "." and no dashes), configuration files on
// disk (see ConfigFileLoader), and the built-in document.
class Settings {
 public:
  // Reads every source. Throws StartupFailure for an argument "--" or "--=...", a file that
  // cannot be read or parsed, a missing non-optional location, a setting the start-up needs
  // that cannot be converted, and a placeholder that cannot be resolved (the API key aside).
  static Settings load(const SettingsInput& input);

  // The setting's value with its placeholders resolved; dotted keys are matched relaxed.
  // Throws PlaceholderFailure for a placeholder that cannot be resolved.
  std::optional<std::string> get(std::string_view key) const;

  // A boolean setting: true/on/yes/1 and false/off/no/0 in any case; unset or empty gives
  // `fallback`; any other value throws StartupFailure.
  bool getBool(std::string_view key, bool fallback) const;

  // The screening service's API key (tolva.client.apiKey, normally through TOLVA_API_KEY);
  // absent when it is not set or cannot be resolved.
  std::optional<std::string> apiKey() const;

  // Every source, highest precedence first, for binders of the program's own settings.
  const settings::PropertySources& sources() const { return sources_; }

 private:
  Settings() = default;

  settings::PropertySources sources_;
};

// The environment vector of a NULL-terminated "NAME=value" array such as `environ`.
std::vector<std::pair<std::string, std::string>> environmentFrom(const char* const* entries);

// The process's own environment.
std::vector<std::pair<std::string, std::string>> processEnvironment();

// A command-line argument as it may be shown: an argument that start-up reads as a setting
// that can carry the API key (tolva.client.apiKey in any spelling start-up takes for it,
// TOLVA_API_KEY, spring.application.json and SPRING_APPLICATION_JSON) keeps its name and shows
// "[redacted]" as its value, as do near spellings of those names and any `--name=value`
// argument whose value holds `apiKey` (the key start-up resolved, which may have reached the
// key's setting through a placeholder naming another argument).
std::string argumentForDisplay(const std::string& argument, std::string_view apiKey = {});

}  // namespace tolva
