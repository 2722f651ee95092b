/*
 * Scans JSON text once before it is tokenised and overwrites the numbers that would read as
 * infinite. The scan tracks strings so digits inside them stay untouched, and it counts number
 * tokens whether masked or not. A reader that counts its number tokens the same way can then get
 * the written text back from originalOf.
 */
#include "runtime/json/HugeNumbers.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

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
    // strtoll and strtoull set errno on overflow but do not clear it on success, so an old value
    // would mislead the check below.
    errno = 0;
    if (token[0] == '-') {
      (void)std::strtoll(token.c_str(), nullptr, 10);
    } else {
      (void)std::strtoull(token.c_str(), nullptr, 10);
    }
    if (errno == 0) return false;
  }
  // Whole numbers too long for 64 bits also end here; 1e400 gives infinity, while a value too
  // small for a double stays finite.
  return !std::isfinite(std::strtod(token.c_str(), nullptr));
}

}  // namespace

HugeNumbers HugeNumbers::maskIn(std::string& text) {
  HugeNumbers result;
  std::size_t ordinal = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        // Steps over the escaped character too, so an escaped quote does not end the string.
        i += 2;
        continue;
      }
      if (c == '"') inString = false;
      ++i;
      continue;
    }
    if (c == '"') {
      inString = true;
      ++i;
      continue;
    }
    if (!isDigit(c) && c != '-') {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && isNumberChar(text[end])) ++end;
    const std::string token = text.substr(i, end - i);
    // A malformed run of number characters is left as it is, for the tokeniser to report.
    if (isJsonNumber(token) && overflowsDouble(token)) {
      // Entries are added in ascending ordinal, which the binary search in originalOf relies on.
      result.masked_.emplace_back(ordinal, token);
      text[i] = '0';
      std::fill(text.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                text.begin() + static_cast<std::ptrdiff_t>(end), ' ');
    }
    ++ordinal;
    i = end;
  }
  return result;
}

// The pointer refers into masked_, so it is valid only while this object lives unchanged; nullptr
// means the number was not masked.
const std::string* HugeNumbers::originalOf(std::size_t ordinal) const {
  const auto it = std::lower_bound(masked_.begin(), masked_.end(), ordinal,
                                   [](const auto& entry, std::size_t o) { return entry.first < o; });
  return it != masked_.end() && it->first == ordinal ? &it->second : nullptr;
}

}  // namespace tolva::json
