#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tolva::settings {

// One configuration source: its settings in the source's own order. Keys are matched
// exactly first, then by their relaxed form (see PropertyNames.h).
struct PropertySource {
  using Entry = std::pair<std::string, std::string>;

  std::string name;                  // shown in messages: "command-line arguments", a path...
  bool environmentForm = false;      // keys are environment-variable names
  std::vector<Entry> entries;
  // For a file document that sets spring.config.activate.on-profile: the profile expressions
  // of which one must match the active profiles for the document to count.
  std::optional<std::string> onProfile;
  // Where put() finds each key's entry, so a file of n keys is read in n steps, not n
  // squared. Entries added to `entries` directly join it at the next put().
  struct PutIndex {
    std::unordered_map<std::string, std::size_t> positions;
    std::size_t indexed = 0;
  } putIndex;

  // Sets a key; a key set twice keeps its first place and takes the later value.
  void put(std::string key, std::string value);

  // The value of `key`, or nullptr. `relaxed` also accepts keys that differ in case, dashes
  // or (for environment variables) the upper-case underscore form.
  const std::string* find(std::string_view key, bool relaxed) const;

  // The value of `name` as start-up looks names up: dotted keys relaxed, other names (such as
  // TOLVA_API_KEY) exactly.
  const std::string* lookup(std::string_view name) const;
};

}  // namespace tolva::settings
