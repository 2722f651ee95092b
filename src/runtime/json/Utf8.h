#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tolva::json {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the code point that starts at `pos` and moves `pos` past it. A sequence that is not
// well-formed UTF-8 (bad lead byte, missing continuation, overlong form, surrogate, beyond
// U+10FFFF) yields U+FFFD and consumes its longest ill-formed prefix, at least one byte.
char32_t nextCodePoint(std::string_view utf8, std::size_t& pos);

// Appends the UTF-8 bytes of a code point (at most U+10FFFF, no surrogate).
void appendUtf8(std::string& out, char32_t codePoint);

// The number of UTF-16 code units the text takes; an ill-formed byte counts as one unit.
std::size_t utf16Length(std::string_view utf8);

}  // namespace tolva::json
