/*
 * Stores each option's value as a list of strings plus a flag for how it was set, so that either
 * getter can read either form; the flag affects nothing but equality, where a text "a" and a list
 * ["a"] differ.
 */
#include "runtime/shell/BoundValues.h"

namespace tolva::shell {

void BoundValues::setText(const std::string& key, std::string value) {
  values_[key] = Value{false, {std::move(value)}};
}

void BoundValues::setList(const std::string& key, std::vector<std::string> values) {
  values_[key] = Value{true, std::move(values)};
}

// Commas inside elements are not escaped. An empty list gives an empty string, whereas an unset
// key gives nullopt.
std::optional<std::string> BoundValues::getText(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  std::string joined;
  for (size_t i = 0; i < it->second.items.size(); ++i) {
    if (i > 0) joined += ',';
    joined += it->second.items[i];
  }
  return joined;
}

std::optional<std::vector<std::string>> BoundValues::getList(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second.items;
}

}  // namespace tolva::shell
