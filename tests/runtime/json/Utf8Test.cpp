/*
 * Checks decoding of UTF-8 to code points, replacement of ill-formed bytes, and the way back
 * through encoding and UTF-16 length.
 */
#include "runtime/json/Utf8.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolva::json {
namespace {

std::vector<char32_t> decode(std::string_view s) {
  std::vector<char32_t> out;
  // nextCodePoint moves pos forward itself; a call that consumed nothing would make this loop
  // endless.
  for (std::size_t pos = 0; pos < s.size();) out.push_back(nextCodePoint(s, pos));
  return out;
}

TEST(Utf8Test, DecodesWellFormedText) {
  EXPECT_EQ(decode("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"),
            (std::vector<char32_t>{'a', 0xE9, 0x20AC, 0x1F600}));
  EXPECT_EQ(decode("\xF4\x8F\xBF\xBF\xEF\xBF\xBF"), (std::vector<char32_t>{0x10FFFF, 0xFFFF}));
  EXPECT_EQ(decode(std::string_view("\0", 1)), (std::vector<char32_t>{0}));
}

TEST(Utf8Test, ReplacesEachIllFormedPart) {
  const char32_t r = kReplacementCharacter;
  EXPECT_EQ(decode("\x80"), (std::vector<char32_t>{r}));
  EXPECT_EQ(decode("\xC0\x80"), (std::vector<char32_t>{r, r}));
  EXPECT_EQ(decode("\xE0\x80\x80"), (std::vector<char32_t>{r, r, r}));
  EXPECT_EQ(decode("\xED\xA0\x80"), (std::vector<char32_t>{r, r, r}));
  // A cut-off but so far valid sequence yields one replacement, and the a after it survives.
  // Above, ED A0 80 yields three, because A0 may not follow ED.
  EXPECT_EQ(decode("\xF0\x9F\x98" "a"), (std::vector<char32_t>{r, 'a'}));
  EXPECT_EQ(decode("\xF5\x80"), (std::vector<char32_t>{r, r}));
  EXPECT_EQ(decode("\xE2\x82"), (std::vector<char32_t>{r}));
}

TEST(Utf8Test, EncodesAndCountsUtf16Units) {
  std::string out;
  for (char32_t c : {char32_t{'a'}, char32_t{0xE9}, char32_t{0x20AC}, char32_t{0x1F600}}) appendUtf8(out, c);
  EXPECT_EQ(out, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  // One unit each for the first three characters and two for U+1F600 make 5.
  EXPECT_EQ(utf16Length(out), 5u);
  EXPECT_EQ(utf16Length(""), 0u);
  EXPECT_EQ(utf16Length("\xFF\xFE"), 2u);
}

}  // namespace
}  // namespace tolva::json
