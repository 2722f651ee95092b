/*
 * Keeps the field lists in a vector sorted into hash-bucket order. putAll merges new lists by name
 * and then works out the order of the whole set again; iteration and find just read the vector.
 */
#include "agent/config/FieldListMap.h"

#include <algorithm>

namespace tolva {

// Integer form of the rounding up: 12 names give 50 / 3 = 16 and a table of 16, 13 give 54 / 3 =
// 18 and a table of 32. No names give a table of 1.
std::vector<std::size_t> fieldListVisitingOrder(const std::vector<std::string>& names) {
  const std::size_t wanted = (names.size() * 4 + 2) / 3;  // ceil(n / 0.75)
  std::size_t table = 1;
  while (table < wanted) table <<= 1;
  return hashBucketOrder(names, table);
}

void FieldListMap::putAll(std::vector<Entry> lists) {
  for (auto& entry : lists) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.first == entry.first; });
    if (it != entries_.end()) {
      it->second = std::move(entry.second);
    } else {
      entries_.push_back(std::move(entry));
    }
  }
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const auto& e : entries_) names.push_back(e.first);
  std::vector<Entry> ordered;
  ordered.reserve(entries_.size());
  // Entries are moved out by index, so the order must hold each index exactly once.
  for (std::size_t i : fieldListVisitingOrder(names)) ordered.push_back(std::move(entries_[i]));
  entries_ = std::move(ordered);
}

const std::vector<std::string>* FieldListMap::find(std::string_view name) const {
  for (const auto& e : entries_) {
    if (e.first == name) return &e.second;
  }
  return nullptr;
}

}  // namespace tolva
