#include "runtime/settings/PropertySource.h"

#include "runtime/settings/PropertyNames.h"

namespace tolva::settings {

void PropertySource::put(std::string key, std::string value) {
  if (putIndex.indexed > entries.size()) {
    putIndex.positions.clear();
    putIndex.indexed = 0;
  }
  // The first of equal keys keeps the place, as a search from the front would find it.
  for (; putIndex.indexed < entries.size(); ++putIndex.indexed) {
    putIndex.positions.emplace(entries[putIndex.indexed].first, putIndex.indexed);
  }
  auto [at, added] = putIndex.positions.emplace(key, entries.size());
  if (!added) {
    entries[at->second].second = std::move(value);
    return;
  }
  entries.emplace_back(std::move(key), std::move(value));
  ++putIndex.indexed;
}

const std::string* PropertySource::find(std::string_view key, bool relaxed) const {
  // Exact matches are tried over the whole list first, so an exact key wins over an earlier one
  // that matches only relaxed.
  for (const auto& entry : entries) {
    if (entry.first == key) return &entry.second;
  }
  if (!relaxed) return nullptr;
  const std::string wanted = canonicalName(key);
  for (const auto& entry : entries) {
    // A name with a dot is read as a dotted key even among environment variables.
    const bool envName = environmentForm && entry.first.find('.') == std::string::npos;
    const std::string form = envName ? canonicalEnvironmentName(entry.first) : canonicalName(entry.first);
    if (form == wanted) return &entry.second;
  }
  return nullptr;
}

const std::string* PropertySource::lookup(std::string_view name) const { return find(name, isDottedKey(name)); }

}  // namespace tolva::settings
