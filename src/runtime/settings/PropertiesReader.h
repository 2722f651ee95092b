#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/settings/PropertySource.h"

namespace tolva::settings {

// Readers turn one text into settings with dotted keys: nested mappings give "a.b",
// sequences "a[0]", "a[1]". A text that is not valid in its format throws StartupFailure
// naming `sourceName`; messages never quote values.

// The Java properties format, read as ISO-8859-1: "=", ":" or blanks between key and value,
// "#" and "!" comments, "\" line continuations, \uXXXX and the other escapes; a line "#---"
// or "!---" starts a new document.
std::vector<PropertySource> readProperties(std::string_view bytes, const std::string& sourceName);

// The Java properties XML form: <properties> with <entry key="...">value</entry> children and
// an optional <comment>. No DTD or external entity is ever loaded.
PropertySource readPropertiesXml(std::string_view bytes, const std::string& sourceName);

}  // namespace tolva::settings
