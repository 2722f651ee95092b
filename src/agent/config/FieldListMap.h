#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/hash/HashOrder.h"

namespace tolva {

// The field lists: field-list name -> XPath expressions, in the order the screening visits
// them. That order is the one a Java hash map gives when it receives all lists in one
// insertion, which the configuration's users have always seen; it is computed here
// (fieldListVisitingOrder), never left to a container's accident.
class FieldListMap {
 public:
  using Entry = std::pair<std::string, std::vector<std::string>>;
  using const_iterator = std::vector<Entry>::const_iterator;

  // Adds the lists, given in first-met order, all at once. A name already present keeps
  // its place and takes the new expressions.
  void putAll(std::vector<Entry> lists);

  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // The expressions of a field list, or nullptr.
  const std::vector<std::string>* find(std::string_view name) const;

 private:
  std::vector<Entry> entries_;
};

// The visiting order of field-list names given in first-met order: table size T is the
// smallest power of two >= ceil(n / 0.75); a name's bucket is (h ^ (h >> 16)) & (T - 1);
// buckets ascending, first-met order within a bucket. Returns indices into `names`.
std::vector<std::size_t> fieldListVisitingOrder(const std::vector<std::string>& names);

}  // namespace tolva
