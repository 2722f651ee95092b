#pragma once

#include <string_view>

namespace tolva::settings {

// The program's own configuration, "application.yml", the source of lowest precedence: the
// exact bytes (CRLF line ends, no line break after the last line). The API key is only a
// placeholder for TOLVA_API_KEY; no key is ever built in.
std::string_view builtInDocument();

}  // namespace tolva::settings
