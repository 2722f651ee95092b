/*
 * Reduces single field values to the 32-bit contributions that mix folds into the running hash, so
 * the order of the add calls changes the result.
 */
#include "model/RecordHash.h"

#include "runtime/hash/HashOrder.h"

namespace tolva {

RecordHash& RecordHash::add(const std::optional<std::string>& text) {
  return mix(text ? utf16TextHash(*text) : kAbsent);
}

RecordHash& RecordHash::add(const std::optional<std::int64_t>& value) {
  if (!value) return mix(kAbsent);
  // Unsigned, so the shift brings in zeros: -1 has two equal halves and contributes 0.
  const auto bits = static_cast<std::uint64_t>(*value);
  return mix(static_cast<std::uint32_t>(bits ^ (bits >> 32)));
}

RecordHash& RecordHash::add(std::int32_t value) { return mix(static_cast<std::uint32_t>(value)); }

}  // namespace tolva
