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

// Appends the UTF-8 bytes of a code point (at most U+10FFFF). A surrogate gets the three
// bytes of generalised UTF-8: how a text read from an answer keeps a lone surrogate escape.
void appendUtf8(std::string& out, char32_t codePoint);

// Whether the three bytes at `pos` are a surrogate in generalised UTF-8 (ED A0..BF 80..BF).
bool isEncodedSurrogate(std::string_view text, std::size_t pos);

// The number of UTF-16 code units the text takes; an encoded surrogate counts as one unit,
// an ill-formed byte as one unit.
std::size_t utf16Length(std::string_view utf8);

}  // namespace tolva::json
