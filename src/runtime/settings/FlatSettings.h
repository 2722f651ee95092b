#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/settings/PropertySource.h"

namespace tolva::settings {

// Collects the dotted settings of one text while a reader walks its tree ("a.b", "a[0]"),
// under cost limits that no real configuration comes near, so that a hostile text is
// refused with a start-up failure instead of exhausting the stack, memory or time.
class FlatSettings {
 public:
  // Collections nested in one another, counted along a key path.
  static constexpr std::size_t kMaxDepth = 64;
  // Keys and values of all settings of one text together, each setting also counted with
  // about what it takes to hold it.
  static constexpr std::size_t kMaxBytes = std::size_t{16} << 20;
  static constexpr std::size_t kSettingCost = 128;

  explicit FlatSettings(std::string sourceName) : sourceName_(std::move(sourceName)) {}

  // Steps into a member: "path.key", or "path[x]" when `bracketKeyJoins` and the key is
  // written "[x]"; at the top the key alone. Returns what leave() takes to step back out.
  std::size_t enterKey(std::string_view key, bool bracketKeyJoins);
  // Steps into the item "path[index]".
  std::size_t enterIndex(std::size_t index);
  void leave(std::size_t mark);

  bool atTop() const { return path_.empty(); }

  // Sets the current path; a path set twice keeps its first place and takes the later value.
  void put(std::string_view value);

  // The settings collected since the last take(); the byte budget goes on counting.
  std::vector<PropertySource::Entry> take();

  // Counts memory a reader spends on the text besides the settings themselves.
  void charge(std::size_t bytes);

  // Throws the start-up failure "Cannot read <source>: <reason>".
  [[noreturn]] void refuse(const std::string& reason) const;

 private:
  void descend();

  std::string sourceName_;
  std::string path_;
  std::size_t depth_ = 0;
  std::size_t bytes_ = 0;
  std::vector<PropertySource::Entry> entries_;
  std::unordered_map<std::string, std::size_t> index_;  // path -> place in entries_
};

}  // namespace tolva::settings
