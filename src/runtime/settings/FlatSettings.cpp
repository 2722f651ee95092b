#include "runtime/settings/FlatSettings.h"

#include "runtime/settings/StartupFailure.h"

namespace tolva::settings {

void FlatSettings::descend() {
  if (++depth_ > kMaxDepth) refuse("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
}

std::size_t FlatSettings::enterKey(std::string_view key, bool bracketKeyJoins) {
  const std::size_t mark = path_.size();
  descend();
  if (!path_.empty() && !(bracketKeyJoins && !key.empty() && key.front() == '[')) path_ += '.';
  path_ += key;
  return mark;
}

std::size_t FlatSettings::enterIndex(std::size_t index) {
  const std::size_t mark = path_.size();
  descend();
  path_ += '[';
  path_ += std::to_string(index);
  path_ += ']';
  return mark;
}

void FlatSettings::leave(std::size_t mark) {
  path_.resize(mark);
  --depth_;
}

void FlatSettings::charge(std::size_t bytes) {
  if (bytes > kMaxBytes - bytes_) {
    refuse("its settings take more than " + std::to_string(kMaxBytes >> 20) + " MiB");
  }
  bytes_ += bytes;
}

void FlatSettings::put(std::string_view value) {
  auto it = index_.find(path_);
  if (it != index_.end()) {
    charge(value.size());
    entries_[it->second].second = std::string(value);
    return;
  }
  charge(2 * path_.size() + value.size() + kSettingCost);
  index_.emplace(path_, entries_.size());
  entries_.emplace_back(path_, std::string(value));
}

std::vector<PropertySource::Entry> FlatSettings::take() {
  index_.clear();
  std::vector<PropertySource::Entry> entries = std::move(entries_);
  entries_.clear();
  return entries;
}

void FlatSettings::refuse(const std::string& reason) const {
  throw StartupFailure("Cannot read " + sourceName_ + ": " + reason);
}

}  // namespace tolva::settings
