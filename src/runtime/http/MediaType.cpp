/*
 * Parses a content type into a lower-case type and subtype plus a parameter list, and answers
 * questions about the result. Parsing first cuts the text at semicolons, then checks each piece;
 * one malformed piece rejects the whole value. Parameter values keep their spelling and quotes, so
 * toString can repeat them, and charset strips the quotes only when asked.
 */
#include "runtime/http/MediaType.h"

#include "runtime/http/HttpHeaders.h"

namespace tolva::http {

namespace {

// A token character of HTTP (RFC 9110): what a type, subtype or parameter name is made of.
bool isTokenChar(char c) {
  if (c >= 'a' && c <= 'z') return true;
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!isTokenChar(c)) return false;
  }
  return true;
}

// Splits at ";" outside double-quoted strings.
std::vector<std::string_view> splitParameters(std::string_view text) {
  // The parts are views into `text`. For `a/b; x="1;2"` they are `a/b` and ` x="1;2"`, because the
  // second semicolon is quoted.
  std::vector<std::string_view> parts;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted && c == '\\') {
      // Skips the escaped character, so that `\"` inside a quoted string does not end it.
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // The last part is added even when empty, so the result has at least one element and parse may
  // call front() unchecked.
  parts.push_back(text.substr(start));
  return parts;
}

std::string unquote(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    return std::string(value.substr(1, value.size() - 2));
  }
  return std::string(value);
}

}  // namespace

MediaType MediaType::octetStream() { return MediaType("application", "octet-stream"); }

std::optional<MediaType> MediaType::parse(std::string_view text) {
  std::vector<std::string_view> parts = splitParameters(text);
  std::string_view full = trimBlanks(parts.front());
  std::size_t slash = full.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view type = full.substr(0, slash);
  std::string_view subtype = full.substr(slash + 1);
  // Also turns down "a/b/c": the cut is at the first slash, and "b/c" is no token.
  if (!isToken(type) || !isToken(subtype)) return std::nullopt;

  MediaType result(toLowerAscii(type), toLowerAscii(subtype));
  for (std::size_t i = 1; i < parts.size(); ++i) {
    std::string_view parameter = trimBlanks(parts[i]);
    if (parameter.empty()) continue;  // "a/b;" and "a/b;;c=d" carry no parameter there
    std::size_t eq = parameter.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string_view name = trimBlanks(parameter.substr(0, eq));
    std::string_view value = trimBlanks(parameter.substr(eq + 1));
    // A quoted empty value `""` passes, since its two quotes are still there.
    if (!isToken(name) || value.empty()) return std::nullopt;
    result.parameters_.emplace_back(std::string(name), std::string(value));
  }
  return result;
}

std::string MediaType::charset() const {
  for (const auto& [name, value] : parameters_) {
    // The first such parameter wins; `charset="UTF-8"` gives `utf-8`.
    if (equalsIgnoreCase(name, "charset")) return toLowerAscii(unquote(value));
  }
  return {};
}

bool MediaType::isJson() const {
  // Exact comparison is enough here because parse has already lowered type and subtype.
  if (type_ != "application") return false;
  if (subtype_ == "json") return true;
  constexpr std::string_view suffix = "+json";
  // Strictly longer, so a bare "+json" does not count, while "problem+json" (12 characters,
  // compared from position 7) does.
  return subtype_.size() > suffix.size() &&
         subtype_.compare(subtype_.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string MediaType::toString() const {
  std::string out = type_ + "/" + subtype_;
  for (const auto& [name, value] : parameters_) {
    out += ";";
    out += name;
    out += "=";
    out += value;
  }
  return out;
}

}  // namespace tolva::http
