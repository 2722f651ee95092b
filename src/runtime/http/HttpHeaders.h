#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolva::http {

// Header fields in the order they were added or received. Names keep their spelling;
// lookups ignore the case of names, as HTTP does.
class HttpHeaders {
 public:
  using Field = std::pair<std::string, std::string>;

  HttpHeaders() = default;
  HttpHeaders(std::initializer_list<Field> fields) : fields_(fields) {}

  // Appends one field; an existing field of the same name stays.
  void add(std::string name, std::string value);

  // Appends a space and `more` to the value of the last field (a folded header line).
  void extendLast(std::string_view more);

  // The value of the first field of that name, if any.
  std::optional<std::string> first(std::string_view name) const;

  // How many fields bear that name.
  std::size_t count(std::string_view name) const;

  const std::vector<Field>& fields() const { return fields_; }
  bool empty() const { return fields_.empty(); }

 private:
  std::vector<Field> fields_;
};

// True when the two names are equal but for the case of ASCII letters.
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// The text with ASCII letters in lower case.
std::string toLowerAscii(std::string_view text);

// The text without leading and trailing spaces and tabs.
std::string_view trimBlanks(std::string_view text);

}  // namespace tolva::http
