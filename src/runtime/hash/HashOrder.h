#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolva {

// The hash of a text over its UTF-16 code units: h = 31 * h + c, wrapping at 2^32.
std::uint32_t utf16TextHash(std::string_view utf8);

// The order in which a Java hash map with `tableSize` buckets (a power of two) enumerates the
// names: bucket (h ^ (h >> 16)) & (tableSize - 1) ascending, the given order within a bucket.
// Returns indices into `names`.
std::vector<std::size_t> hashBucketOrder(const std::vector<std::string>& names, std::size_t tableSize);

}  // namespace tolva
