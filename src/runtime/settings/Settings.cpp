#include "runtime/settings/Settings.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "runtime/hash/HashOrder.h"
#include "runtime/settings/BuiltInDocument.h"
#include "runtime/settings/ConfigFileLoader.h"
#include "runtime/settings/JsonObjectReader.h"
#include "runtime/settings/PropertyNames.h"
#include "runtime/settings/YamlReader.h"

// Declared outside the namespace so that it names the C library's global variable; inside, it
// would be a new one.
extern char** environ;

namespace tolva {

namespace {

using settings::PropertySource;
using settings::PropertySources;

constexpr std::string_view kApiKey = "tolva.client.apiKey";
constexpr std::string_view kApiKeyVariable = "TOLVA_API_KEY";  // what the built-in key's placeholder names

// The order in which a hash map with the default capacity (16, doubling past 3/4 full)
// enumerates names inserted one by one: by bucket, insertion order within one. This is the
// order the command-line settings have always been enumerated in.
std::vector<std::size_t> defaultHashMapOrder(const std::vector<std::string>& names) {
  // 12 names still fit 16 buckets (48 is not above 48); the 13th doubles the table to 32.
  std::size_t table = 16;
  while (names.size() * 4 > table * 3) table <<= 1;
  return hashBucketOrder(names, table);
}

// "--name=value" and "--name" (an empty value) arguments; a name given twice collects its
// values joined with ",". Other arguments are no settings.
PropertySource commandLineSource(const std::vector<std::string>& args) {
  // Parallel lists: values[i] holds what was given for names[i].
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> values;
  for (const auto& arg : args) {
    if (arg.rfind("--", 0) != 0) continue;
    std::string text = arg.substr(2);
    std::size_t equals = text.find('=');
    std::string name = text.substr(0, equals);
    // Both "--" alone and "--=x" end here.
    if (name.empty()) throw StartupFailure("Invalid argument syntax: " + arg, "IllegalArgumentException");
    auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) {
      names.push_back(name);
      values.emplace_back();
      it = names.end() - 1;
    }
    // A bare "--a" adds the name but no value, so "--a=1 --a --a=2" gives "1,2".
    if (equals != std::string::npos) values[static_cast<std::size_t>(it - names.begin())].push_back(text.substr(equals + 1));
  }
  PropertySource source;
  source.name = "command-line arguments";
  for (std::size_t i : defaultHashMapOrder(names)) {
    std::string joined;
    for (std::size_t k = 0; k < values[i].size(); ++k) joined += (k ? "," : "") + values[i][k];
    source.entries.emplace_back(names[i], joined);
  }
  return source;
}

PropertySource environmentSource(const std::vector<std::pair<std::string, std::string>>& environment) {
  PropertySource source;
  source.name = "environment variables";
  source.environmentForm = true;
  std::set<std::string> seen;
  for (const auto& entry : environment) {
    // For a name that occurs twice the first value is kept, unlike PropertySource::put, which
    // keeps the last.
    if (seen.insert(entry.first).second) source.entries.push_back(entry);
  }
  // Sorting by name makes the order independent of how the process received its variables.
  std::sort(source.entries.begin(), source.entries.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return source;
}

// The JSON text of settings a source holds under spring.application.json or
// SPRING_APPLICATION_JSON (exactly these names), with the name it holds it under.
std::optional<std::pair<std::string, const std::string*>> applicationJsonIn(const PropertySource& source) {
  for (const char* name : {"spring.application.json", "SPRING_APPLICATION_JSON"}) {
    if (const std::string* json = source.find(name, false)) return std::make_pair(std::string(name), json);
  }
  return std::nullopt;
}

// The JSON object of settings, looked up in the arguments first, then the environment.
std::optional<PropertySource> applicationJsonSource(const PropertySource& args, const PropertySource& environment) {
  for (const PropertySource* source : {&args, &environment}) {
    if (auto json = applicationJsonIn(*source)) return settings::readJsonObject(*json->second, json->first);
  }
  return std::nullopt;
}

// Whether start-up would read from the source a setting that can carry the API key: the key
// itself, the variable its built-in placeholder names, or a JSON object of settings.
bool holdsApiKey(const PropertySource& source) {
  return source.lookup(kApiKey) || source.lookup(kApiKeyVariable) || applicationJsonIn(source);
}

const PropertySource& builtInSource() {
  // Parsed once, at the first call; callers that need their own source copy it.
  static const PropertySource source = settings::readYaml(settings::builtInDocument(), "application.yml (built in)").front();
  return source;
}

// Gives nothing for any other word, the empty text included, and leaves it to the caller to decide
// what that means.
std::optional<bool> booleanOf(std::string_view text) {
  std::string value(settings::trimmed(text));
  std::transform(value.begin(), value.end(), value.begin(), [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  if (value == "true" || value == "on" || value == "yes" || value == "1") return true;
  if (value == "false" || value == "off" || value == "no" || value == "0") return false;
  return std::nullopt;
}

// Checks a setting that takes one of a few words; case, dashes and underscores do not
// matter, and true/false stand for on/off.
void checkChoice(const Settings& s, std::string_view key, std::initializer_list<std::string_view> choices) {
  auto value = s.get(key);
  // A setting that is missing or blank passes unchecked.
  if (!value || settings::trimmed(*value).empty()) return;
  // canonicalName drops dashes and underscores and lower-cases, so `choices` must hold bare
  // lower-case words.
  std::string form = settings::canonicalName(std::string(settings::trimmed(*value)));
  if (form == "false") form = "off";
  if (form == "true") form = "on";
  if (std::find(choices.begin(), choices.end(), form) != choices.end()) return;
  std::string expected;
  for (auto c : choices) expected += (expected.empty() ? "" : ", ") + std::string(c);
  throw StartupFailure("Invalid value '" + *value + "' for setting '" + std::string(key) + "' (expected one of: " +
                       expected + ")");
}

}  // namespace

Settings Settings::load(const SettingsInput& input) {
  Settings result;
  std::vector<PropertySource> outside;
  PropertySource args = commandLineSource(input.args);
  PropertySource environment = environmentSource(input.environment);
  auto json = applicationJsonSource(args, environment);
  if (!input.args.empty()) outside.push_back(std::move(args));
  if (json) outside.push_back(std::move(*json));
  outside.push_back(std::move(environment));

  PropertySources outsideSources(outside);
  std::vector<PropertySource> files =
      settings::ConfigFileLoader(outsideSources, builtInSource(), input.workingDirectory).load();

  std::vector<PropertySource> all = std::move(outside);
  for (auto& file : files) all.push_back(std::move(file));
  all.push_back(builtInSource());
  result.sources_ = PropertySources(std::move(all));

  // The settings start-up itself reads must convert, or start-up ends here.
  result.getBool("spring.shell.history.enabled", false);
  result.getBool("spring.shell.interactive.enabled", true);
  checkChoice(result, "spring.main.banner-mode", {"off", "console", "log"});
  checkChoice(result, "spring.main.web-application-type", {"none", "servlet", "reactive"});
  checkChoice(result, "logging.level.root", {"trace", "debug", "info", "warn", "error", "fatal", "off"});
  return result;
}

std::optional<std::string> Settings::get(std::string_view key) const { return sources_.resolved(key); }

// A blank value counts as not set and gives the fallback; a word that is no boolean throws instead
// of falling back.
bool Settings::getBool(std::string_view key, bool fallback) const {
  auto value = get(key);
  if (!value || settings::trimmed(*value).empty()) return fallback;
  if (auto b = booleanOf(*value)) return *b;
  throw StartupFailure("Invalid boolean value '" + *value + "' for setting '" + std::string(key) + "'");
}

// A missing key and one whose placeholder is unresolved or circular look the same to the caller:
// no value.
std::optional<std::string> Settings::apiKey() const {
  try {
    return get(kApiKey);
  } catch (const PlaceholderFailure&) {
    return std::nullopt;  // never hand on a placeholder that names nothing
  }
}

// Expects an array ended by a null pointer; a null array gives an empty list. The split is at the
// first "=", so "A=b=c" gives A with "b=c". Entries without "=" or with nothing before it are
// skipped.
std::vector<std::pair<std::string, std::string>> environmentFrom(const char* const* entries) {
  std::vector<std::pair<std::string, std::string>> environment;
  for (; entries && *entries; ++entries) {
    std::string_view entry(*entries);
    std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos || equals == 0) continue;
    environment.emplace_back(std::string(entry.substr(0, equals)), std::string(entry.substr(equals + 1)));
  }
  return environment;
}

std::vector<std::pair<std::string, std::string>> processEnvironment() { return environmentFrom(environ); }

// A name reduced to its letters and digits, lower case: the near spellings of a secret's name
// that start-up does not read are still hidden, since the value is the secret all the same.
static std::string looseName(std::string_view name) {
  std::string loose;
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c))) loose += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return loose;
}

std::string argumentForDisplay(const std::string& argument, std::string_view apiKey) {
  const std::size_t equals = argument.find('=');
  // No value to hide, or no setting at all ("--=..." ends start-up before anything is shown).
  if (argument.rfind("--", 0) != 0 || equals == std::string::npos || equals == 2) return argument;
  // Read exactly as start-up reads the arguments, so that every spelling it takes is hidden.
  const std::string loose = looseName(std::string_view(argument).substr(2, equals - 2));
  const bool nearSpelling = loose == looseName(kApiKey) || loose == looseName(kApiKeyVariable) ||
                            loose == looseName("spring.application.json");
  const bool holdsKey = !apiKey.empty() && argument.find(apiKey, equals + 1) != std::string::npos;
  if (!nearSpelling && !holdsKey && !holdsApiKey(commandLineSource({argument}))) return argument;
  return argument.substr(0, equals + 1) + "[redacted]";
}

}  // namespace tolva
