#include "runtime/json/JsonCharset.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/json/JsonReadFailure.h"

namespace tolva::json {
namespace {

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

TEST(JsonCharsetTest, Utf8PassesThroughWithoutItsMark) {
  EXPECT_EQ(decodeJsonText("{}", ""), "{}");
  EXPECT_EQ(decodeJsonText("\xEF\xBB\xBF{}", "utf-8"), "{}");
  // Only one mark is removed; a second one stays for the parser to reject.
  EXPECT_EQ(decodeJsonText("\xEF\xBB\xBF\xEF\xBB\xBF{}", ""), "\xEF\xBB\xBF{}");
  // Ill-formed UTF-8 is left to the parser, which rejects it inside strings.
  EXPECT_EQ(decodeJsonText("{\"\xFF\"}", ""), "{\"\xFF\"}");
}

TEST(JsonCharsetTest, Utf16) {
  EXPECT_EQ(decodeJsonText(bytes({0, '{', 0, '}'}), ""), "{}");
  EXPECT_EQ(decodeJsonText(bytes({'{', 0, '}', 0}), "utf-16"), "{}");
  EXPECT_EQ(decodeJsonText(bytes({'{', 0, '}', 0}), "UTF-16LE"), "{}");
  EXPECT_EQ(decodeJsonText(bytes({0xFE, 0xFF, 0, '{', 0xD8, 0x3D, 0xDE, 0x00}), ""), "{\xF0\x9F\x98\x80");
  // A surrogate without its partner, and a last odd byte, become U+FFFD.
  EXPECT_EQ(decodeJsonText(bytes({0, '"', 0xDC, 0x00, 0, '"'}), ""), "\"\xEF\xBF\xBD\"");
  EXPECT_EQ(decodeJsonText(bytes({0, '"', 0xD8, 0x3D, 0, '"'}), ""), "\"\xEF\xBF\xBD\"");
  EXPECT_EQ(decodeJsonText(bytes({0, '{', 0, '}', 0}), ""), "{}\xEF\xBF\xBD");
}

TEST(JsonCharsetTest, Utf32) {
  EXPECT_EQ(decodeJsonText(bytes({0, 0, 0, '{', 0, 1, 0xF6, 0x00}), ""), "{\xF0\x9F\x98\x80");
  EXPECT_EQ(decodeJsonText(bytes({0xFF, 0xFE, 0, 0, '{', 0, 0, 0}), "utf-32"), "{");
  EXPECT_THROW(decodeJsonText(bytes({0, 0, 0, '{', 0, 0x11, 0, 0}), ""), JsonReadFailure);
  EXPECT_THROW(decodeJsonText(bytes({0, 0, 0, '{', 0, 0, 0xD8, 0}), ""), JsonReadFailure);
  EXPECT_THROW(decodeJsonText(bytes({0, 0, 0, '{', 0, 0}), ""), JsonReadFailure);
}

TEST(JsonCharsetTest, NamedCharsets) {
  EXPECT_EQ(decodeJsonText("\"\xE9\"", "iso-8859-1"), "\"\xC3\xA9\"");
  // Bytes the charset cannot map become U+FFFD.
  EXPECT_EQ(decodeJsonText("a\x80\xFF" "b", "us-ascii"), "a\xEF\xBF\xBD\xEF\xBF\xBD" "b");
  EXPECT_EQ(decodeJsonText("ab\x82", "shift_jis"), "ab\xEF\xBF\xBD");
  try {
    decodeJsonText("{}", "x-unknown");
    FAIL();
  } catch (const JsonReadFailure& f) {
    EXPECT_EQ(f.readerMessage(), "Unsupported character set: x-unknown");
  }
}

}  // namespace
}  // namespace tolva::json
