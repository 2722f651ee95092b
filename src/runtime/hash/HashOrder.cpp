/*
 * Hashes each name by decoding its UTF-8 into UTF-16 units, then sorts indices by the bucket the
 * hash selects, leaving the names themselves unmoved.
 */
#include "runtime/hash/HashOrder.h"

#include <algorithm>

namespace tolva {

std::uint32_t utf16TextHash(std::string_view utf8) {
  std::uint32_t h = 0;
  auto add = [&h](std::uint32_t unit) { h = 31u * h + unit; };
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    std::uint32_t cp;
    std::size_t len;
    if (b < 0x80) { cp = b; len = 1; }
    else if ((b >> 5) == 0x6) { cp = b & 0x1F; len = 2; }
    else if ((b >> 4) == 0xE) { cp = b & 0x0F; len = 3; }
    else if ((b >> 3) == 0x1E) { cp = b & 0x07; len = 4; }
    else { add(0xFFFD); ++i; continue; }  // not UTF-8: counts as a replacement character
    // A sequence cut short by the end of the text counts as one replacement character, however
    // many bytes remain.
    if (i + len > utf8.size()) { add(0xFFFD); break; }
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += len;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 here, giving the units 0xD83D and 0xDE00.
      cp -= 0x10000;
      add(0xD800 + (cp >> 10));
      add(0xDC00 + (cp & 0x3FF));
    } else {
      add(cp);
    }
  }
  return h;
}

std::vector<std::size_t> hashBucketOrder(const std::vector<std::string>& names, std::size_t tableSize) {
  const std::size_t n = names.size();
  std::vector<std::size_t> order(n);
  std::vector<std::size_t> bucket(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t h = utf16TextHash(names[i]);
    // The mask keeps only low bits, so the high half is folded in first: 0x10001 with 16 buckets
    // lands in 0, not 1.
    bucket[i] = (h ^ (h >> 16)) & (tableSize - 1);
    order[i] = i;
  }
  // Stability keeps ties in given order: buckets 5, 2, 5 yield indices 1, 0, 2.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return bucket[a] < bucket[b]; });
  return order;
}

}  // namespace tolva
