/*
 * Pins the exact JSON text that requests and single strings are written as. Requests go through
 * writeSanctionsQueryRequest, while the table of awkward strings calls appendJsonString directly.
 * The last test sends such text through the whole request, so that both paths must escape alike.
 */
#include "runtime/json/JsonWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolva::json {
namespace {

SanctionsQueryRequest request(std::optional<std::string> param, std::optional<std::string> value) {
  SanctionsQueryRequest r;
  r.setSearchParam(std::move(param));
  r.setSearchValue(std::move(value));
  return r;
}

// An unset optional is written as null and an empty string as "", so the two stay distinguishable
// to whoever reads the request.
TEST(JsonWriterTest, WritesBothMembersInOrderWithoutSpaces) {
  EXPECT_EQ(writeSanctionsQueryRequest(SanctionsQueryRequest()),
            R"({"searchParam":null,"searchValue":null})");
  EXPECT_EQ(writeSanctionsQueryRequest(request("wholename", "John Smith")),
            R"({"searchParam":"wholename","searchValue":"John Smith"})");
  EXPECT_EQ(writeSanctionsQueryRequest(request(std::nullopt, "")),
            R"({"searchParam":null,"searchValue":""})");
  EXPECT_EQ(writeSanctionsQueryRequest(request("countryCode", std::nullopt)),
            R"({"searchParam":"countryCode","searchValue":null})");
}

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

TEST(JsonWriterTest, EscapesInsideTheRequest) {
  EXPECT_EQ(writeSanctionsQueryRequest(request("wholename", "Line\n\"Q\" \xF0\x9F\x98\x80")),
            R"({"searchParam":"wholename","searchValue":"Line\n\"Q\" \uD83D\uDE00"})");
}

}  // namespace
}  // namespace tolva::json
