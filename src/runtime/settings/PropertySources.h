#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/settings/PropertySource.h"

namespace tolva::settings {

// Configuration sources in precedence order, highest first: a key set in a source hides the
// same key in every source after it.
class PropertySources {
 public:
  PropertySources() = default;
  explicit PropertySources(std::vector<PropertySource> sources) : sources_(std::move(sources)) {}

  const std::vector<PropertySource>& sources() const { return sources_; }
  std::vector<PropertySource>& sources() { return sources_; }

  // The value as written in the first source that sets `name`. Dotted keys match relaxed
  // (case, dashes, environment form); other names, such as TOLVA_API_KEY, match exactly.
  std::optional<std::string> raw(std::string_view name) const;

  // The value with its placeholders resolved against these sources; throws
  // PlaceholderFailure when one cannot be resolved.
  std::optional<std::string> resolved(std::string_view name) const;

  // Resolves the placeholders of any text against these sources; `key`, when given, is the
  // setting the text is the value of, named when the result grows too long.
  std::string resolve(std::string_view text, std::string_view key = {}) const;

 private:
  std::vector<PropertySource> sources_;
};

}  // namespace tolva::settings
