#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tolva::shell {

// The option values bound for one command call, keyed by each option's key (its first
// long name, or its first short name when it has no long name). A text option holds one
// text; a list option ("String[]") holds its elements.
class BoundValues {
 public:
  // Sets a text value.
  void setText(const std::string& key, std::string value);
  // Sets a list value.
  void setList(const std::string& key, std::vector<std::string> values);

  // Whether the option got a value.
  bool has(const std::string& key) const { return values_.count(key) != 0; }
  // The option's text value; a list value joined with ",".
  std::optional<std::string> getText(const std::string& key) const;
  // The option's list value; a text value as a one-element list.
  std::optional<std::vector<std::string>> getList(const std::string& key) const;

  bool operator==(const BoundValues&) const = default;

 private:
  struct Value {
    bool isList = false;
    std::vector<std::string> items;
    bool operator==(const Value&) const = default;
  };
  std::map<std::string, Value> values_;
};

}  // namespace tolva::shell
