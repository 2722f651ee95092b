/*
 * Brings differently written setting names to one comparable form, and holds the small text
 * helpers for trimming and comma lists. Environment names are first rewritten with dots and then
 * take the same path as dotted keys, so both kinds can be compared as plain strings.
 */
#include "runtime/settings/PropertyNames.h"

#include <cctype>

namespace tolva::settings {

namespace {

// Bytes from 0x80 up count as letters, so UTF-8 names are not emptied. The casts matter: the
// <cctype> functions are undefined for negative values.
bool isAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || (static_cast<unsigned char>(c) >= 0x80); }
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

std::string canonicalName(std::string_view key) {
  std::string out;
  std::string element;
  // Empty elements add no dot, so "a..b" gives "a.b" and "list[0].x" gives "list.0.x".
  auto flush = [&] {
    if (element.empty()) return;
    if (!out.empty()) out += '.';
    out += element;
    element.clear();
  };
  for (std::size_t i = 0; i < key.size(); ++i) {
    char c = key[i];
    if (c == '.') {
      flush();
    } else if (c == '[') {
      flush();
      std::size_t close = key.find(']', i + 1);
      // An unclosed "[" takes the rest of the key as its element.
      if (close == std::string_view::npos) close = key.size();
      for (std::size_t k = i + 1; k < close; ++k) {
        if (isAlnum(key[k])) element += lower(key[k]);
      }
      flush();
      i = close;
    } else if (isAlnum(c)) {
      element += lower(c);
    }
  }
  flush();
  return out;
}

std::string canonicalEnvironmentName(std::string_view name) {
  std::string dotted(name);
  for (char& c : dotted) {
    if (c == '_') c = '.';
  }
  return canonicalName(dotted);
}

// Without a dot, only lower-case letters, digits and dashes qualify: "debug" is a dotted key,
// "PATH" and "apiKey" are not.
bool isDottedKey(std::string_view name) {
  if (name.find('.') != std::string_view::npos) return true;
  for (char c : name) {
    if (!(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '-')) {
      return false;
    }
  }
  return !name.empty();
}

// The result is a view into `text` and is valid only as long as that is.
std::string_view trimmed(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 0x20) --e;
  return text.substr(b, e - b);
}

std::vector<std::string> splitCommaList(std::string_view text) {
  std::vector<std::string> pieces;
  if (text.empty()) return pieces;
  std::size_t start = 0;
  // Empty pieces are kept: "a, ,b," gives "a", "", "b" and "".
  while (true) {
    std::size_t comma = text.find(',', start);
    std::string_view piece = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    pieces.emplace_back(trimmed(piece));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return pieces;
}

}  // namespace tolva::settings
