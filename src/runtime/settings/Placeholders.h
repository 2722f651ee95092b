#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tolva::settings {

// Looks up the unresolved value of a setting by name.
using RawLookup = std::function<std::optional<std::string>(std::string_view name)>;

// Replaces every ${NAME} and ${NAME:default} in `text` with the named setting's value, itself
// resolved in turn; placeholders may nest in names, defaults and values. A default is used
// only when the name is not set. Throws PlaceholderFailure for a name that is not set and has
// no default, and for a setting that refers back to itself. Text without a closing brace is
// kept as written.
std::string resolvePlaceholders(std::string_view text, const RawLookup& lookup);

}  // namespace tolva::settings
