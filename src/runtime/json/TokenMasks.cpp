#include "runtime/json/TokenMasks.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "runtime/json/Utf8.h"

namespace tolva::json {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNumberChar(char c) { return isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  if (i >= s.size() || !isDigit(s[i])) return false;
  if (s[i] == '0') {
    ++i;
  } else {
    while (i < s.size() && isDigit(s[i])) ++i;
  }
  if (i < s.size() && s[i] == '.') {
    const std::size_t start = ++i;
    while (i < s.size() && isDigit(s[i])) ++i;
    if (i == start) return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t start = i;
    while (i < s.size() && isDigit(s[i])) ++i;
    if (i == start) return false;
  }
  return i == s.size();
}

// The tokeniser's own test: a whole number that fits 64 bits is fine; anything else is read
// as a double and refused when that is not finite.
bool overflowsDouble(const std::string& token) {
  const bool whole = token.find_first_of(".eE") == std::string::npos;
  if (whole) {
    errno = 0;
    if (token[0] == '-') {
      (void)std::strtoll(token.c_str(), nullptr, 10);
    } else {
      (void)std::strtoull(token.c_str(), nullptr, 10);
    }
    if (errno == 0) return false;
  }
  return !std::isfinite(std::strtod(token.c_str(), nullptr));
}

// The UTF-16 unit of the four hexadecimal digits at `at`, or -1.
long hexUnit(const std::string& text, std::size_t at) {
  if (at + 4 > text.size()) return -1;
  long unit = 0;
  for (std::size_t k = at; k < at + 4; ++k) {
    const char c = text[k];
    int digit;
    if (isDigit(c)) {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return -1;
    }
    unit = unit * 16 + digit;
  }
  return unit;
}

bool isHigh(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLow(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The low surrogate escaped right after the escape at `at`, or -1.
long lowAfter(const std::string& text, std::size_t at) {
  if (at + 7 >= text.size() || text[at + 6] != '\\' || text[at + 7] != 'u') return -1;
  const long low = hexUnit(text, at + 8);
  return isLow(low) ? low : -1;
}

// The content of a string token with its escapes undone; a lone surrogate is kept as its
// three-byte form.
std::string unescaped(const std::string& text, std::size_t begin, std::size_t end) {
  std::string out;
  out.reserve(end - begin);
  for (std::size_t i = begin; i < end;) {
    const char c = text[i];
    if (c != '\\' || i + 1 >= end) {
      out += c;
      ++i;
      continue;
    }
    const char e = text[i + 1];
    const char* simple = nullptr;
    switch (e) {
      case '"': simple = "\""; break;
      case '\\': simple = "\\"; break;
      case '/': simple = "/"; break;
      case 'b': simple = "\b"; break;
      case 'f': simple = "\f"; break;
      case 'n': simple = "\n"; break;
      case 'r': simple = "\r"; break;
      case 't': simple = "\t"; break;
      default: break;
    }
    if (simple) {
      out += simple;
      i += 2;
      continue;
    }
    const long unit = e == 'u' ? hexUnit(text, i + 2) : -1;
    if (unit < 0) {
      out += c;
      ++i;
      continue;
    }
    if (const long low = isHigh(unit) ? lowAfter(text, i) : -1; low >= 0) {
      appendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00));
      i += 12;
    } else {
      appendUtf8(out, static_cast<char32_t>(unit));
      i += 6;
    }
  }
  return out;
}

// Masks the lone surrogate escapes of the string token that opens at `open`; returns the
// position after the token.
std::size_t maskString(std::string& text, std::size_t open, std::size_t ordinal,
                       std::vector<std::pair<std::size_t, std::string>>& masked,
                       std::vector<std::pair<std::size_t, std::string>>& spans) {
  std::vector<std::size_t> lone;
  std::size_t i = open + 1;
  while (i < text.size() && text[i] != '"') {
    if (text[i] != '\\') {
      ++i;
      continue;
    }
    const long unit = i + 1 < text.size() && text[i + 1] == 'u' ? hexUnit(text, i + 2) : -1;
    if (isHigh(unit) && lowAfter(text, i) >= 0) {
      i += 12;
    } else if (isHigh(unit) || isLow(unit)) {
      lone.push_back(i);
      i += 6;
    } else {
      i += unit >= 0 ? 6 : 2;
    }
  }
  if (!lone.empty()) {
    masked.emplace_back(ordinal, unescaped(text, open + 1, std::min(i, text.size())));
    for (std::size_t at : lone) {
      spans.emplace_back(at, text.substr(at, 6));
      text.replace(at, 6, "\\u003F");
    }
  }
  return i + 1;
}

}  // namespace

TokenMasks TokenMasks::maskIn(std::string& text) {
  TokenMasks result;
  std::size_t numbers = 0;
  std::size_t strings = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"') {
      i = maskString(text, i, strings++, result.strings_, result.spans_);
      continue;
    }
    if (!isDigit(c) && c != '-') {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && isNumberChar(text[end])) ++end;
    const std::string token = text.substr(i, end - i);
    if (isJsonNumber(token) && overflowsDouble(token)) {
      result.numbers_.emplace_back(numbers, token);
      result.spans_.emplace_back(i, token);
      text[i] = '0';
      std::fill(text.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                text.begin() + static_cast<std::ptrdiff_t>(end), ' ');
    }
    ++numbers;
    i = end;
  }
  return result;
}

std::string TokenMasks::unmasked(std::string_view masked, std::size_t offset) const {
  std::string text(masked);
  const auto first = std::lower_bound(spans_.begin(), spans_.end(), offset,
                                      [](const auto& span, std::size_t o) { return span.first + span.second.size() <= o; });
  for (auto it = first; it != spans_.end() && it->first < offset + text.size(); ++it) {
    // A span may begin before the piece or run past its end: only the overlap is put back.
    const std::size_t from = std::max(it->first, offset);
    const std::size_t to = std::min(it->first + it->second.size(), offset + text.size());
    text.replace(from - offset, to - from, it->second, from - it->first, to - from);
  }
  return text;
}

const std::string* TokenMasks::find(const Masked& masked, std::size_t ordinal) {
  const auto it = std::lower_bound(masked.begin(), masked.end(), ordinal,
                                   [](const auto& entry, std::size_t o) { return entry.first < o; });
  return it != masked.end() && it->first == ordinal ? &it->second : nullptr;
}

const std::string* TokenMasks::originalNumber(std::size_t ordinal) const { return find(numbers_, ordinal); }

const std::string* TokenMasks::originalString(std::size_t ordinal) const { return find(strings_, ordinal); }

}  // namespace tolva::json
