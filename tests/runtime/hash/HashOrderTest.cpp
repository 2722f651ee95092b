#include "runtime/hash/HashOrder.h"

#include <gtest/gtest.h>

namespace tolva {
namespace {

TEST(HashOrderTest, HashesOverUtf16CodeUnits) {
  EXPECT_EQ(utf16TextHash("wholename"), 0xCD2BA8C2u);
  EXPECT_EQ(utf16TextHash("countryCode"), 0xA7F5BEA3u);
  EXPECT_EQ(utf16TextHash("name"), 0x00337A8Bu);
  EXPECT_EQ(utf16TextHash(""), 0u);
  // U+1F600 is two code units, D83D DE00.
  EXPECT_EQ(utf16TextHash("\xF0\x9F\x98\x80"), 31u * 0xD83Du + 0xDE00u);
}

}  // namespace
}  // namespace tolva
