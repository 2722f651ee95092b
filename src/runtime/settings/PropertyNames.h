#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolva::settings {

// The relaxed form of a dotted key: elements split at "." and "[...]", each lower-cased with
// everything but letters and digits dropped, joined with ".". "tolva.client.api-Key" and
// "tolva.client.apikey" give the same form; "list[0]" and "list.0" too.
std::string canonicalName(std::string_view key);

// The relaxed form of an environment variable name: "_" separates elements, case is ignored.
// TOLVA_CLIENT_APIKEY gives "tolva.client.apikey".
std::string canonicalEnvironmentName(std::string_view name);

// Whether a looked-up name is a dotted key (matched relaxed) rather than a literal name such
// as TOLVA_API_KEY (matched exactly).
bool isDottedKey(std::string_view name);

// Splits at commas and trims each piece of surrounding white space; an empty text gives none.
std::vector<std::string> splitCommaList(std::string_view text);

// The text without leading and trailing characters up to U+0020.
std::string_view trimmed(std::string_view text);

}  // namespace tolva::settings
