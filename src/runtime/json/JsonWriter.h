#pragma once

#include <string>
#include <string_view>

namespace tolva::json {

// Appends `utf8` as a JSON string literal: quotation mark and backslash escaped, \b \f \n \r \t,
// other characters below U+0020 as \u00XX (upper-case hex), characters beyond the Basic
// Multilingual Plane as two \uXXXX surrogate escapes, everything else (the solidus and U+007F
// included) as its UTF-8 bytes. Ill-formed UTF-8 is written as U+FFFD, so this never fails.
void appendJsonString(std::string& out, std::string_view utf8);

}  // namespace tolva::json
