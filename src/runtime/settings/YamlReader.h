#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/settings/PropertySource.h"

namespace tolva::settings {

// Readers turn one text into settings with dotted keys: nested mappings give "a.b",
// sequences "a[0]", "a[1]". A text that is not valid in its format throws StartupFailure
// naming `sourceName`; messages never quote values.

// One source per document, in document order (a later document takes precedence).
// YAML (1.1 scalars: unquoted yes/no/on/off/true/false read as booleans, ~ and null as empty).
// Also refused: a cycle of aliases, and a text beyond the reader's cost limits (nesting,
// nodes, nodes brought in by aliases, size of the settings).
std::vector<PropertySource> readYaml(std::string_view text, const std::string& sourceName);

}  // namespace tolva::settings
