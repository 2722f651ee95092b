/*
 * Runs decodeToUtf8 over a table of byte strings and charset names and compares each result with
 * the expected UTF-8 bytes, including where broken input turns into U+FFFD (EF BF BD).
 */
#include "runtime/http/TextDecoding.h"

#include <gtest/gtest.h>

namespace tolva::http {
namespace {

struct DecodeCase {
  const char* name;
  std::string bytes;
  const char* charset;
  std::string text;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failing row prints its name
// and not its raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

class DecodeTableTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTableTest, DecodesToUtf8) {
  EXPECT_EQ(decodeToUtf8(GetParam().bytes, GetParam().charset), GetParam().text);
}

// The UTF-16 row passes a length because a bare literal would end at its first zero byte.
// CutSequence gives one replacement since E2 82 is a valid start, whereas A0 may not follow ED, so
// each byte of ED A0 80 is replaced alone.
INSTANTIATE_TEST_SUITE_P(
    Charsets, DecodeTableTest,
    ::testing::Values(
        DecodeCase{"Utf8ByDefault", "caf\xC3\xA9", "", "caf\xC3\xA9"},
        DecodeCase{"Utf8Named", "caf\xC3\xA9", "utf-8", "caf\xC3\xA9"},
        DecodeCase{"Latin1", "caf\xE9", "iso-8859-1", "caf\xC3\xA9"},
        DecodeCase{"Latin1UpperCaseName", "caf\xE9", "ISO-8859-1", "caf\xC3\xA9"},
        DecodeCase{"Utf16BigEndian", std::string("\0a\0b", 4), "utf-16be", "ab"},
        DecodeCase{"Windows1252Euro", "\x80", "windows-1252", "\xE2\x82\xAC"},
        // Ill-formed UTF-8: one replacement per broken sequence.
        DecodeCase{"StrayByte", "a\xFF" "b", "", "a\xEF\xBF\xBD" "b"},
        DecodeCase{"CutSequence", "a\xE2\x82", "", "a\xEF\xBF\xBD"},
        DecodeCase{"Surrogate", "\xED\xA0\x80", "", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        DecodeCase{"OutsideTheBmp", "\xF0\x9F\x98\x80", "", "\xF0\x9F\x98\x80"},
        // A character set the platform does not know is read as UTF-8.
        DecodeCase{"UnknownCharset", "caf\xC3\xA9", "x-no-such-charset", "caf\xC3\xA9"},
        // Bytes that are no character in the named set.
        DecodeCase{"NotAscii", "a\x80z", "us-ascii", "a\xEF\xBF\xBDz"}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tolva::http
