#include "runtime/settings/PropertySource.h"

#include "runtime/settings/PropertyNames.h"

namespace tolva::settings {

void PropertySource::put(std::string key, std::string value) {
  for (auto& entry : entries) {
    if (entry.first == key) {
      entry.second = std::move(value);
      return;
    }
  }
  entries.emplace_back(std::move(key), std::move(value));
}

const std::string* PropertySource::find(std::string_view key, bool relaxed) const {
  for (const auto& entry : entries) {
    if (entry.first == key) return &entry.second;
  }
  if (!relaxed) return nullptr;
  const std::string wanted = canonicalName(key);
  for (const auto& entry : entries) {
    const bool envName = environmentForm && entry.first.find('.') == std::string::npos;
    const std::string form = envName ? canonicalEnvironmentName(entry.first) : canonicalName(entry.first);
    if (form == wanted) return &entry.second;
  }
  return nullptr;
}

const std::string* PropertySource::lookup(std::string_view name) const { return find(name, isDottedKey(name)); }

}  // namespace tolva::settings
