#include "runtime/json/JsonWriter.h"
#include "runtime/json/Utf8.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tolva::json {
namespace {

TEST(JsonWriterTest, EscapesStrings) {
  struct Case {
    std::string text;
    std::string json;
  };
  // Characters above U+FFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, whose upper
  // ten bits 0x3D give D83D and lower ten 0x200 give DE00. The row with a NUL needs its explicit
  // length 3, or the string would end before its first character. Literals are split, as in
  // "a\xFF" "b", because a hex escape would otherwise swallow the b.
  const std::vector<Case> cases = {
      {"a\nb\"c", R"("a\nb\"c")"},
      {"back\\slash", R"("back\\slash")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x00\x01\x1F", 3), R"("\u0000\u0001\u001F")"},
      {"\x0B\x1A", R"("\u000B\u001A")"},
      {" ", "\" \""},
      {"a/b\x7F", "\"a/b\x7F\""},
      {"\xF0\x9F\x98\x80", R"("\uD83D\uDE00")"},
      {"x\xF4\x8F\xBF\xBFy", R"("x\uDBFF\uDFFFy")"},
      {"\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBF", "\"\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBF\""},
      {"<Nm>O'Brien & Co</Nm>", "\"<Nm>O'Brien & Co</Nm>\""},
      // Ill-formed UTF-8 becomes U+FFFD, one per ill-formed part.
      {"a\xFF" "b", "\"a\xEF\xBF\xBD" "b\""},
      {"\xC3", "\"\xEF\xBF\xBD\""},
      {"\xE2\x82" "z", "\"\xEF\xBF\xBD" "z\""},
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) {
    std::string out;
    appendJsonString(out, c.text);
    EXPECT_EQ(out, c.json) << c.json;
  }
}

// Every Unicode scalar value survives the trip through a standard JSON parser, and only the
// characters that must be escaped are.
TEST(JsonWriterTest, EveryCharacterRoundTrips) {
  std::string text;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    appendUtf8(text, c);
  }
  std::string out;
  appendJsonString(out, text);
  EXPECT_EQ(nlohmann::json::parse(out).get<std::string>(), text);
  std::size_t escapes = 0;
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] == '\\') {
      ++escapes;
      ++i;
    }
  }
  // 32 control characters, the quotation mark, the backslash, and two per astral character.
  EXPECT_EQ(escapes, 32u + 2u + 2u * 0x100000u);
}

}  // namespace
}  // namespace tolva::json
