#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tolva::settings {

// Looks up the unresolved value of a setting by name.
using RawLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The longest value placeholders may resolve to. Real values (keys, paths, expressions) are
// far shorter; the limit stops a few lines of doubling placeholders from filling the memory.
constexpr std::size_t kMaxResolvedLength = 1024 * 1024;

// How deep placeholders may nest (in values, names and defaults): each level takes stack and
// a scan of the text it holds, and real settings nest a few levels at most.
constexpr std::size_t kMaxPlaceholderDepth = 64;

// Replaces every ${NAME} and ${NAME:default} in `text` with the named setting's value, itself
// resolved in turn; placeholders may nest in names, defaults and values. A default is used
// only when the name is not set. Each name is resolved once per call, so the work grows with
// the length of the result, not with the number of ways a name is reached. Throws
// PlaceholderFailure for a name that is not set and has no default, for a setting that refers
// back to itself, for placeholders nested deeper than kMaxPlaceholderDepth, and for a result
// longer than kMaxResolvedLength (naming the setting that grew too long; `key` names `text`
// itself when it is a setting's value). Text without a closing brace is kept as written.
std::string resolvePlaceholders(std::string_view text, const RawLookup& lookup, std::string_view key = {});

}  // namespace tolva::settings
