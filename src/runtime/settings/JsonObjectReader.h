#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/settings/PropertySource.h"

namespace tolva::settings {

// Readers turn one text into settings with dotted keys: nested mappings give "a.b",
// sequences "a[0]", "a[1]". A text that is not valid in its format throws StartupFailure
// naming `sourceName`; messages never quote values.

// A JSON object: nested members give dotted keys, arrays "[i]" keys, null members nothing.
PropertySource readJsonObject(std::string_view text, const std::string& sourceName);

}  // namespace tolva::settings
