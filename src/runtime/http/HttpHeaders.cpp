/*
 * Stores header fields as a plain list and scans it from the front, so duplicates and their order
 * survive. Name lookups go through equalsIgnoreCase, which, like toLowerAscii, folds just A to Z
 * and so does not depend on the locale.
 */
#include "runtime/http/HttpHeaders.h"

#include <algorithm>

namespace tolva::http {

namespace {
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  // The size test must come first: std::equal takes its length from `a` and would read past the
  // end of a shorter `b`.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

std::string toLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

std::string_view trimBlanks(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // Still a view into the caller's characters, so it must not outlive them.
  return text;
}

void HttpHeaders::add(std::string name, std::string value) {
  fields_.emplace_back(std::move(name), std::move(value));
}

void HttpHeaders::extendLast(std::string_view more) {
  // With no field yet there is nothing to continue, and `more` is dropped.
  if (fields_.empty()) return;
  fields_.back().second += " ";
  fields_.back().second += more;
}

std::optional<std::string> HttpHeaders::first(std::string_view name) const {
  for (const auto& [n, v] : fields_) {
    if (equalsIgnoreCase(n, name)) return v;
  }
  return std::nullopt;
}

std::size_t HttpHeaders::count(std::string_view name) const {
  return static_cast<std::size_t>(std::count_if(
      fields_.begin(), fields_.end(), [&](const Field& f) { return equalsIgnoreCase(f.first, name); }));
}

}  // namespace tolva::http
