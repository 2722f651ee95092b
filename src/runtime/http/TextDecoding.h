#pragma once

#include <string>
#include <string_view>

namespace tolva::http {

// Decodes bytes in the named character set (empty: UTF-8) into UTF-8 text. Bytes that do not
// form a character in that set become U+FFFD, one per broken sequence; a character set this
// platform does not know is read as UTF-8.
std::string decodeToUtf8(std::string_view bytes, std::string_view charset);

// The UTF-8 text with every ill-formed sequence replaced by U+FFFD.
std::string sanitizeUtf8(std::string_view bytes);

}  // namespace tolva::http
