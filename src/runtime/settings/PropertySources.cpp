#include "runtime/settings/PropertySources.h"

#include "runtime/settings/Placeholders.h"
#include "runtime/settings/PropertyNames.h"

namespace tolva::settings {

std::optional<std::string> PropertySources::raw(std::string_view name) const {
  for (const auto& source : sources_) {
    if (const std::string* value = source.lookup(name)) return *value;
  }
  return std::nullopt;
}

std::string PropertySources::resolve(std::string_view text, std::string_view key) const {
  return resolvePlaceholders(text, [this](std::string_view name) { return raw(name); }, key);
}

std::optional<std::string> PropertySources::resolved(std::string_view name) const {
  auto value = raw(name);
  if (!value) return std::nullopt;
  return resolve(*value, name);
}

}  // namespace tolva::settings
