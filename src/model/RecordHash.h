#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tolva {

// The records' hash: start at 1 and, per field in the record's equality order,
// r = r * 59 + the field's contribution, wrapping at 32 bits. An absent value contributes 43.
class RecordHash {
 public:
  // A text: its hash over UTF-16 code units.
  RecordHash& add(const std::optional<std::string>& text);
  // A 64-bit integer: its low 32 bits XOR its high 32 bits.
  RecordHash& add(const std::optional<std::int64_t>& value);
  // A 32-bit integer: its value.
  RecordHash& add(std::int32_t value);
  // A carried value: its own hashCode().
  template <class Record>
  RecordHash& add(const std::optional<Record>& record) {
    return mix(record ? static_cast<std::uint32_t>(record->hashCode()) : kAbsent);
  }
  // A list: 1, then 31 * h + each entry's hash (0 for an absent entry).
  template <class Record>
  RecordHash& add(const std::optional<std::vector<std::optional<Record>>>& list) {
    if (!list) return mix(kAbsent);
    std::uint32_t h = 1;
    for (const auto& entry : *list) h = 31u * h + (entry ? static_cast<std::uint32_t>(entry->hashCode()) : 0u);
    return mix(h);
  }

  std::int32_t value() const { return static_cast<std::int32_t>(r_); }

 private:
  static constexpr std::uint32_t kAbsent = 43;
  RecordHash& mix(std::uint32_t h) {
    r_ = r_ * 59u + h;
    return *this;
  }
  std::uint32_t r_ = 1;
};

}  // namespace tolva
