#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "runtime/settings/PropertySources.h"

namespace tolva::settings {

// Finds and reads the configuration files on disk. By default these are "application" with
// ".properties", ".xml", ".yml" or ".yaml" in the working directory, its config/ and each
// immediate sub-directory of config/ (sorted by name), later places taking precedence, and
// within a place .properties over .xml over .yml over .yaml. Profile files
// ("application-<profile>.*", spring.profiles.active, else spring.profiles.default, else
// "default") take precedence over the plain files of their location group. The outside
// settings spring.config.name, spring.config.location and spring.config.additional-location,
// and spring.config.import from any source, change what is read; "optional:" makes a missing
// location no failure, and a file location ending in "[.properties]", "[.yml]"... names the
// format of a file whose own extension says nothing. Placeholders in imports and profile
// conditions resolve against the outside settings and every file read before.
class ConfigFileLoader {
 public:
  // `outside`: the sources above the files (arguments, JSON, environment); `builtIn`: the
  // built-in document, the source below them.
  ConfigFileLoader(const PropertySources& outside, const PropertySource& builtIn,
                   std::filesystem::path workingDirectory);

  // The files' sources in precedence order, highest first. Throws StartupFailure for a file
  // that cannot be read or parsed, a missing location that is not optional, and a location
  // form this program does not support (other class-path resources, configtree:, URLs).
  std::vector<PropertySource> load();

 private:
  struct Place {
    std::filesystem::path path;
    bool directory = false;
    bool optional = false;
    std::string location;
    std::string format;  // the extension that decides how the file is read
  };
  using Group = std::vector<Place>;

  std::vector<Place> expand(const std::string& location, const std::filesystem::path& base) const;
  std::vector<Group> groupsOf(const std::string& key, const char* fallback, bool eachItemAGroup) const;
  void loadPlain(const Place& place, std::vector<PropertySource>& out);
  void loadProfile(const Place& place, const std::string& profile, std::vector<PropertySource>& out);
  void loadFile(const std::filesystem::path& file, bool optional, std::vector<PropertySource>& out,
                const std::string& format);
  // Resolves `text` against all that is loaded so far: the outside sources, the documents read
  // (latest first, those of a profile once it matches) and the built-in document.
  std::string resolveSoFar(std::string_view text) const;
  std::vector<std::string> profiles(const std::vector<PropertySource>& plainLowestFirst) const;

  const PropertySources& outside_;
  const PropertySource& builtIn_;
  std::filesystem::path workingDirectory_;
  std::vector<std::string> names_;
  std::set<std::filesystem::path> loaded_;
  std::vector<std::string> active_;  // the profiles, once known
  std::optional<std::vector<std::string>> knownProfiles_;  // decides which profile documents count
  std::vector<PropertySource> read_;  // every document read in this pass, in reading order
  bool importedFiles_ = false;
};

}  // namespace tolva::settings
