/*
 * Checks how a sanctions query is written as JSON and how the service's answer is read back,
 * mostly through tables of small bodies with the expected outcome. Bodies that should parse go
 * through read, which unwraps the optional result; bodies that should not go through failureOf,
 * which turns the reader's exception into its message. Dates pass through utcText, which builds on
 * read. The helpers keep no state, so the tests can run in any order. Later tests cover size
 * limits, encodings and randomly damaged bodies.
 */
#include "dto/RecordJson.h"

#include "runtime/json/JsonReadFailure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolva {
namespace {

using json::JsonReadFailure;

// An unset member is written as null rather than left out, and an empty text stays distinct from
// an unset one.
TEST(RecordJsonTest, WritesBothMembersInOrderWithoutSpacesEscapingTheTexts) {
  struct Case {
    std::optional<std::string> searchParam;
    std::optional<std::string> searchValue;
    std::string json;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, R"({"searchParam":null,"searchValue":null})"},
      {"wholename", "John Smith", R"({"searchParam":"wholename","searchValue":"John Smith"})"},
      {std::nullopt, "", R"({"searchParam":null,"searchValue":""})"},
      {"countryCode", std::nullopt, R"({"searchParam":"countryCode","searchValue":null})"},
      {"wholename", "Line\n\"Q\" \xF0\x9F\x98\x80",
       R"({"searchParam":"wholename","searchValue":"Line\n\"Q\" \uD83D\uDE00"})"},
  };
  for (const Case& c : cases) {
    SanctionsQueryRequest request;
    request.setSearchParam(c.searchParam);
    request.setSearchValue(c.searchValue);
    EXPECT_EQ(writeSanctionsQueryRequest(request), c.json);
  }
}

// A body that is the JSON value null yields an empty optional. Throwing here ends the calling test
// at once instead of dereferencing nothing; tests about null call the reader directly.
SanctionsQueryResponse read(std::string_view body, std::string_view charset = "") {
  auto r = readSanctionsQueryResponse(body, charset);
  if (!r) throw std::runtime_error("no response");
  return *r;
}

// The reader's message of a failed read, or "" when the read succeeds.
std::string failureOf(std::string_view body, std::string_view charset = "") {
  // Only JsonReadFailure is caught, so any other exception leaves this helper and fails the
  // calling test. A caller comparing the result with "" is therefore asking whether the read
  // failed with a message.
  try {
    (void)readSanctionsQueryResponse(body, charset);
  } catch (const JsonReadFailure& f) {
    EXPECT_EQ(f.kind(), "HttpMessageNotReadableException");
    // The full message is the reader's own message behind a fixed prefix. Checking it here lets
    // the tests compare the shorter text alone.
    EXPECT_EQ(*f.message(), "JSON parse error: " + f.readerMessage());
    return f.readerMessage();
  }
  return "";
}

// Gives "absent" both when the answer has no export and when the export has no date. Otherwise it
// also checks that the date was converted to offset zero, so the returned text can be compared as
// UTC.
std::string utcText(std::string_view body) {
  const auto r = read(body);
  if (!r.getExport() || !r.getExport()->getGenerationDate()) return "absent";
  const auto& d = *r.getExport()->getGenerationDate();
  EXPECT_TRUE(d.isOffsetZone());
  EXPECT_EQ(d.getOffsetSeconds(), 0);
  return d.toString();
}

TEST(RecordJsonTest, ReadsEveryField) {
  // The file id is 2^53 + 1, which a double cannot hold: a reader going through double would give
  // 9007199254740992. The date's two-hour offset turns 12:00 into 10:00Z in the expected text.
  const auto r = read(R"({"provider":"acme","sanctionsQueryRequest":{"searchParam":"wholename",
    "searchValue":"Bob"},"hitCount":2,"export":{"globalFileId":9007199254740993,
    "generationDate":"2024-10-01T12:00:00+02:00","description":"EU list"},
    "sanctions":[{"id":1,"xml":"<a>\u00e9</a>"},null,{}]})");
  EXPECT_EQ(r.toString(),
            "SanctionsQueryResponse(provider=acme, sanctionsQueryRequest=SanctionsQueryRequest("
            "searchParam=wholename, searchValue=Bob), hitCount=2, export=Export(globalFileId="
            "9007199254740993, generationDate=2024-10-01T10:00Z, description=EU list), sanctions=["
            "Sanction(id=1, xml=<a>\xC3\xA9</a>), null, Sanction(id=null, xml=null)])");
}

TEST(RecordJsonTest, EmptyAndUnknownMembers) {
  // Member names match by exact case, so HitCount is an unknown name. Known names inside an
  // unknown member must not leak out either: the hitCount of 3 under "other" is skipped along with
  // its parent, leaving a default response.
  for (std::string_view body :
       {"{}", R"({"HitCount":5})", R"({"other":{"hitCount":3,"x":[1,{"y":[]}]}})",
        R"({"x":[[[[{"export":{}}]]]],"y":"z","z":true,"w":null,"v":-1.5e3})", " \r\n\t{} "}) {
    EXPECT_EQ(read(body), SanctionsQueryResponse()) << body;
  }
  // Unknown members are skipped inside nested records too. ID differs from id by case, so the
  // entry's id is 4 and not 3.
  const auto r = read(R"({"export":{"extra":{"a":[1,2]},"description":"d"},"sanctions":[{"ID":3,"id":4}]})");
  EXPECT_EQ(r.getExport()->getDescription(), "d");
  EXPECT_EQ((*r.getSanctions())[0]->getId(), 4);
}

TEST(RecordJsonTest, NumbersBeyondADoubleAreReadAsWritten) {
  // Valid JSON that the tokeniser alone would refuse: ignored where nobody reads it, kept as
  // written where text is wanted, out of range where a whole number is wanted.
  EXPECT_EQ(read(R"({"x":1e400,"y":[-2E+999,{"z":1e400}],"hitCount":1})").getHitCount(), 1);
  // 1e400 exceeds the largest double, about 1.8e308, so the text field can only match if it was
  // taken from the characters of the body and not from a parsed number.
  EXPECT_EQ(read(R"({"provider":1e400,"hitCount":7})").getProvider(), "1e400");
  EXPECT_EQ(read(R"({"x":"1e400","hitCount":-3})").getHitCount(), -3);
  EXPECT_NE(failureOf(R"({"hitCount":1e400})").find("out of range of int"), std::string::npos)
      << failureOf(R"({"hitCount":1e400})");
}

TEST(RecordJsonTest, LoneSurrogateEscapesAreReadWhereverAStringStands) {
  // The grammar allows them; a text keeps each one as its three-byte form, a pair stays one
  // character, and nothing around them moves.
  const std::string d800 = "\xED\xA0\x80";
  const std::string dc00 = "\xED\xB0\x80";
  EXPECT_EQ(read(R"({"zz":"a\ud800","export":{"description":"ok"},"sanctions":[]})").getExport()->getDescription(),
            "ok");
  struct Case {
    std::string json;  // the description's JSON string
    std::string text;
  };
  const Case cases[] = {
      {R"("\ud800")", d800},
      {R"("x\uDC00y")", "x" + dc00 + "y"},
      {R"("\ud800\n\"\u00e9\/")", d800 + "\n\"\xC3\xA9/"},
      {R"("\ud800\ud800\udc00")", d800 + "\xF0\x90\x80\x80"},
      {R"("\udc00\ud800")", dc00 + d800},
      {R"("\ud800\u0041")", d800 + "A"},
      {R"("\ud83d\ude00\udfaa")", "\xF0\x9F\x98\x80\xED\xBE\xAA"},
  };
  for (const Case& c : cases) {
    const auto r = read(R"({"k\udfaa":[1e400,"\ud800"],"export":{"description":)" + c.json +
                        R"(},"hitCount":"\u0035","provider":"p\ud800"})");
    EXPECT_EQ(r.getExport()->getDescription(), c.text) << c.json;
    EXPECT_EQ(r.getHitCount(), 5) << c.json;
    EXPECT_EQ(r.getProvider(), "p" + d800) << c.json;
  }
  // A lone surrogate counts as one character toward the limit, and fails where a number is wanted.
  EXPECT_EQ(failureOf(R"({"hitCount":"\ud800"})"),
            "Cannot read String value (\"" + d800 + "\") as `int`: not a valid whole number, for "
            "SanctionsQueryResponse[\"hitCount\"]");
  // The rest of a string holding one is checked as strictly as ever, and what the failure
  // quotes of it reads as written.
  for (const std::string& body : {std::string("{\"x\":\"\\ud800\x01\"}"), std::string(R"({"x":"\ud800\x"})"),
                                 std::string(R"({"x":"\ud800)"), std::string(R"({"a":1e999,"x":"\udc00\q)")}) {
    const std::string failure = failureOf(body);
    EXPECT_NE(failure, "") << body;
    // U+003F is the question mark. Finding its code in the message would mean that the quoted
    // input shows a substitute for the surrogate instead of what the body held.
    EXPECT_EQ(failure.find("u003F"), std::string::npos) << failure;
  }
  // The quotation runs up to and including the character that broke the string, here the x after
  // the backslash, with the surrogate escape still spelled out.
  EXPECT_NE(failureOf(R"({"x":"\ud800\x"})").find(R"(last read: '"\ud800\x')"), std::string::npos)
      << failureOf(R"({"x":"\ud800\x"})");
  // A raw control character is shown by its code point in angle brackets, so the message itself
  // holds no unprintable byte.
  EXPECT_NE(failureOf("{\"x\":\"\\ud800\x01\"}").find("last read: '\"\\ud800<U+0001>'"), std::string::npos)
      << failureOf("{\"x\":\"\\ud800\x01\"}");
}

TEST(RecordJsonTest, NullsAndAbsentValues) {
  const auto r = read(R"({"provider":null,"sanctionsQueryRequest":null,"hitCount":null,
                          "export":null,"sanctions":null})");
  // A member given as null is indistinguishable from one that was never sent; for hitCount that
  // means 0.
  EXPECT_EQ(r, SanctionsQueryResponse());
  // A null document is a successful read without a response, not a failure. The next line shows
  // that this holds with leading spaces and with text after the null.
  EXPECT_FALSE(readSanctionsQueryResponse("null", "").has_value());
  EXPECT_FALSE(readSanctionsQueryResponse("  null  trailing", "").has_value());
  const auto list = read(R"({"sanctions":[null,{}]})");
  ASSERT_TRUE(list.getSanctions());
  ASSERT_EQ(list.getSanctions()->size(), 2u);
  // A null entry keeps its place as an empty slot, so the list's size and positions match the
  // body, while {} becomes a record with no field set.
  EXPECT_FALSE((*list.getSanctions())[0].has_value());
  EXPECT_EQ((*list.getSanctions())[1], Sanction());
  const auto empty = read(R"({"sanctions":[]})");
  ASSERT_TRUE(empty.getSanctions());
  EXPECT_TRUE(empty.getSanctions()->empty());
}

TEST(RecordJsonTest, LastDuplicateWins) {
  EXPECT_EQ(read(R"({"hitCount":1,"hitCount":2})").getHitCount(), 2);
  // A later null also wins: it puts the count back to 0 instead of leaving the 1 in place.
  EXPECT_EQ(read(R"({"hitCount":1,"hitCount":null})").getHitCount(), 0);
  // A repeated record replaces the earlier one as a whole. The members are not merged, so the
  // description from the first export is gone.
  const auto r = read(R"({"export":{"description":"a"},"export":{"globalFileId":1}})");
  EXPECT_FALSE(r.getExport()->getDescription());
  EXPECT_EQ(r.getExport()->getGlobalFileId(), 1);
  EXPECT_FALSE(read(R"({"export":{"description":"a"},"export":null})").getExport());
  EXPECT_EQ(read(R"({"sanctions":[{}],"sanctions":[null,null]})").getSanctions()->size(), 2u);
}

TEST(RecordJsonTest, HitCountRange) {
  struct Case {
    std::string value;
    std::optional<std::int32_t> hitCount;  // nullopt: the read fails
  };
  // Fractions are cut toward zero, so -1.9 gives -1, but the range is checked on the value before
  // cutting: 2147483647.9 fails although its whole part would fit. Strings follow other rules:
  // they are trimmed, may carry a sign or leading zeros, and count as 0 when blank or "null", yet
  // "1.5" and "1e3" fail where the bare numbers pass.
  const std::vector<Case> cases = {
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"-2147483648", INT32_MIN},
      {"-2147483649", std::nullopt},
      {"0", 0},
      {"-0", 0},
      {"1.9", 1},
      {"-1.9", -1},
      {"-0.5", 0},
      {"2147483647.9", std::nullopt},
      {"2147483647.0", 2147483647},
      {"-2147483648.5", std::nullopt},
      {"1e3", 1000},
      {"12.5E1", 125},
      {"1e10", std::nullopt},
      {"1E-5", 0},
      {"99999999999999999999999999", std::nullopt},
      {"\"42\"", 42},
      {"\" 42 \"", 42},
      {"\"+7\"", 7},
      {"\"-7\"", -7},
      {"\"007\"", 7},
      {"\"2147483648\"", std::nullopt},
      {"\"\"", 0},
      {"\"   \"", 0},
      {"\"null\"", 0},
      {"\"1.5\"", std::nullopt},
      {"\"abc\"", std::nullopt},
      {"\"1e3\"", std::nullopt},
      {"true", std::nullopt},
      {"false", std::nullopt},
      {"{}", std::nullopt},
      {"[]", std::nullopt},
      {"[1]", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string body = R"({"hitCount":)" + c.value + "}";
    if (c.hitCount) {
      EXPECT_EQ(read(body).getHitCount(), *c.hitCount) << body;
    } else {
      EXPECT_NE(failureOf(body), "") << body;
    }
  }
}

TEST(RecordJsonTest, LongFieldsRange) {
  struct Case {
    std::string value;
    // Without the fails flag, nullopt means that the read succeeds and leaves the field unset.
    // These fields can be absent, unlike hitCount, which falls back to 0.
    std::optional<std::int64_t> id;
    bool fails = false;
  };
  // The case ending in 806.5 must give INT64_MAX - 1, which needs exact decimal handling, because
  // a double near 2^63 cannot tell neighbouring whole numbers apart. As with hitCount, the range
  // check comes before the fraction is dropped, so 807.5 fails.
  const std::vector<Case> cases = {
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt, true},
      {"-9223372036854775808", INT64_MIN},
      {"-9223372036854775809", std::nullopt, true},
      {"9223372036854775807.5", std::nullopt, true},
      {"9223372036854775806.5", INT64_MAX - 1},
      {"-12.7", -12},
      {"\"123\"", 123},
      {"\"\"", std::nullopt},
      {"\" null \"", std::nullopt},
      {"null", std::nullopt},
      {"\"x1\"", std::nullopt, true},
      {"true", std::nullopt, true},
  };
  for (const auto& c : cases) {
    // The same values go through both 64-bit fields, one inside a list entry and one inside the
    // export, so the two must keep the same rules.
    for (std::string prefix : {R"({"sanctions":[{"id":)", R"({"export":{"globalFileId":)"}) {
      // The third character of the prefix, after the brace and the quote, is s for sanctions and e
      // for export. The list needs a closing bracket as well as the outer brace.
      const std::string body = prefix + c.value + "}" + (prefix[2] == 's' ? "]}" : "}");
      if (c.fails) {
        EXPECT_NE(failureOf(body), "") << body;
        continue;
      }
      const auto r = read(body);
      const auto got = r.getExport() ? r.getExport()->getGlobalFileId() : (*r.getSanctions())[0]->getId();
      EXPECT_EQ(got, c.id) << body;
    }
  }
}

TEST(RecordJsonTest, TextFieldsTakeOtherScalarsAsWritten) {
  struct Case {
    std::string value;
    std::optional<std::string> text;
    bool fails = false;
  };
  // Numbers keep their spelling: -12.50e+3 is not normalised to -12500, and thirty digits survive
  // unrounded. The case with an embedded NUL builds its expected text with an explicit length of
  // 3, since a plain C string would end after the a.
  const std::vector<Case> cases = {
      {R"("plain")", "plain"},
      {"12", "12"},
      {"-0", "-0"},
      {"0", "0"},
      {"-12.50e+3", "-12.50e+3"},
      {"1E2", "1E2"},
      {"123456789012345678901234567890", "123456789012345678901234567890"},
      {"true", "true"},
      {"false", "false"},
      {"null", std::nullopt},
      {R"("")", ""},
      {R"("a\u0000b")", std::string("a\0b", 3)},
      {R"("\ud83d\ude00 \/")", "\xF0\x9F\x98\x80 /"},
      {"{}", std::nullopt, true},
      {"[]", std::nullopt, true},
      {R"(["a"])", std::nullopt, true},
  };
  for (const auto& c : cases) {
    // One value fills a top-level text, a text in a nested record and a text in a list entry, so a
    // rule that held at one level only would show.
    const std::string body = R"({"provider":)" + c.value + R"(,"export":{"description":)" + c.value +
                             R"(},"sanctions":[{"xml":)" + c.value + "}]}";
    if (c.fails) {
      EXPECT_NE(failureOf(body), "") << body;
      continue;
    }
    const auto r = read(body);
    EXPECT_EQ(r.getProvider(), c.text) << body;
    EXPECT_EQ(r.getExport()->getDescription(), c.text) << body;
    EXPECT_EQ((*r.getSanctions())[0]->getXml(), c.text) << body;
  }
  const auto q = read(R"({"sanctionsQueryRequest":{"searchParam":7,"searchValue":false}})");
  EXPECT_EQ(q.getSanctionsQueryRequest()->getSearchParam(), "7");
  EXPECT_EQ(q.getSanctionsQueryRequest()->getSearchValue(), "false");
}

TEST(RecordJsonTest, RecordsAndListMustHaveTheirShape) {
  // An empty string does not stand for a missing record, although it does for numbers and dates.
  // The last bodies show that the document itself must be an object, with null as the exception
  // tested elsewhere.
  for (std::string_view body : {
           R"({"export":"x"})", R"({"export":""})", R"({"export":1})", R"({"export":true})",
           R"({"export":[]})", R"({"sanctionsQueryRequest":"a"})", R"({"sanctionsQueryRequest":[{}]})",
           R"({"sanctions":{}})", R"({"sanctions":"a"})", R"({"sanctions":1})", R"({"sanctions":true})",
           R"({"sanctions":[1]})", R"({"sanctions":["a"]})", R"({"sanctions":[[]]})",
           R"({"sanctions":[true]})", "[]", "[{}]", "\"x\"", "1", "true", "\"\""}) {
    EXPECT_NE(failureOf(body), "") << body;
  }
}

TEST(RecordJsonTest, GenerationDateForms) {
  struct Case {
    std::string value;
    std::string utc;  // "absent", the ISO text in UTC, or "fails"
  };
  // The numeric offset decides the instant and a bracketed zone does not change it:
  // +02:00[UTC+01:00] still gives 10:00Z. The zone must still be well formed and known. Bare
  // numbers and numeric strings are seconds since 1970, so 1e3 is 16 minutes 40 seconds, and
  // digits past the nanosecond are cut. The year 999999999 case fails because moving it to UTC
  // would pass the largest year.
  const std::vector<Case> cases = {
      {R"("2024-10-01T12:00:00+02:00")", "2024-10-01T10:00Z"},
      {R"("2024-10-01T12:00:00.5+02:00")", "2024-10-01T10:00:00.500Z"},
      {R"("2024-10-01T12:00:00+0200")", "2024-10-01T10:00Z"},
      {R"("2024-10-01T12:00:00+02:00[Europe/Paris]")", "2024-10-01T10:00Z"},
      {R"("2024-10-01T12:00:00+0200[Europe/Paris]")", "2024-10-01T10:00Z"},
      {R"("2024-10-01T12:00:00+02:00[UTC]")", "2024-10-01T10:00Z"},
      {R"("2024-10-01T12:00:00+02:00[UTC+01:00]")", "2024-10-01T10:00Z"},
      {R"("2024-10-01T12:00:00+02:00[+02:00]")", "2024-10-01T10:00Z"},
      {R"("2024-10-01T12:00Z")", "2024-10-01T12:00Z"},
      {R"("2024-10-01T12:00-05:30")", "2024-10-01T17:30Z"},
      {R"("2024-10-01T12:00+02")", "2024-10-01T10:00Z"},
      {R"("2024-10-01T12:00:00+01:00:30")", "2024-10-01T10:59:30Z"},
      {R"("2024-10-01T12:00:00.123456789Z")", "2024-10-01T12:00:00.123456789Z"},
      {R"("2024-10-01T12:00:00.000001Z")", "2024-10-01T12:00:00.000001Z"},
      {R"("2024-01-01T00:30+01:00")", "2023-12-31T23:30Z"},
      {R"("  2024-10-01T12:00Z  ")", "2024-10-01T12:00Z"},
      {R"("+12024-10-01T12:00Z")", "+12024-10-01T12:00Z"},
      {R"("-0001-10-01T12:00Z")", "-0001-10-01T12:00Z"},
      {R"("2024-02-29T00:00Z")", "2024-02-29T00:00Z"},
      {R"("")", "absent"},
      {R"("   ")", "absent"},
      {"null", "absent"},
      {"0", "1970-01-01T00:00Z"},
      {"1727776800", "2024-10-01T10:00Z"},
      {"1727776800.5", "2024-10-01T10:00:00.500Z"},
      {"-1.5", "1969-12-31T23:59:58.500Z"},
      {"1.0000000019", "1970-01-01T00:00:01.000000001Z"},
      {"1e3", "1970-01-01T00:16:40Z"},
      {R"("1727776800")", "2024-10-01T10:00Z"},
      {R"("1727776800.25")", "2024-10-01T10:00:00.250Z"},
      {R"(" 12. ")", "1970-01-01T00:00:12Z"},
      {R"(".5")", "1970-01-01T00:00:00.500Z"},
      {R"("2024-10-01T12:00:00")", "fails"},
      {R"("2024-10-01")", "fails"},
      {R"("2023-02-29T00:00Z")", "fails"},
      {R"("2024-13-01T00:00Z")", "fails"},
      {R"("2024-10-01T24:00Z")", "fails"},
      {R"("2024-10-01T12:60Z")", "fails"},
      {R"("2024-10-01T12:00:60Z")", "fails"},
      {R"("2024-10-01T12:00:00.Z")", "fails"},
      {R"("2024-10-01T12:00:00.1234567890Z")", "fails"},
      {R"("2024-10-01T12:00+19:00")", "fails"},
      {R"("2024-10-01T12:00+18:01")", "fails"},
      {R"("2024-10-01T12:00+0200x")", "fails"},
      {R"("2024-10-01T12:00+02:00x")", "fails"},
      {R"("2024-10-01T12:00+2:00")", "fails"},
      {R"("2024-10-01T12:00+020000")", "fails"},
      {R"("2024-10-01 12:00Z")", "fails"},
      {R"("2024-10-01t12:00Z")", "fails"},
      {R"("24-10-01T12:00Z")", "fails"},
      {R"("+2024-10-01T12:00Z")", "fails"},
      {R"("2024-10-01T12:00Z[Mars/Olympus]")", "fails"},
      {R"("2024-10-01T12:00Z[../../../etc/passwd]")", "fails"},
      {R"("2024-10-01T12:00Z[/etc/localtime]")", "fails"},
      {R"("2024-10-01T12:00Z[Europe/Paris")", "fails"},
      {R"("2024-10-01T12:00Z[]")", "fails"},
      {R"("2024-10-01T12:00Z[Europe/Paris]x")", "fails"},
      {R"("-1")", "fails"},
      {R"("1.2.3")", "fails"},
      {R"("abc")", "fails"},
      {R"("+999999999-12-31T23:00-01:00")", "fails"},
      {"99999999999999999999", "fails"},
      {"true", "fails"},
      {"{}", "fails"},
      {"[]", "fails"},
  };
  for (const auto& c : cases) {
    const std::string body = R"({"export":{"generationDate":)" + c.value + "}}";
    if (c.utc == "fails") {
      EXPECT_NE(failureOf(body), "") << body;
    } else {
      EXPECT_EQ(utcText(body), c.utc) << body;
    }
  }
}

TEST(RecordJsonTest, IgnoresWhatFollowsTheFirstValue) {
  EXPECT_EQ(read(R"({"hitCount":3} trailing garbage {)").getHitCount(), 3);
  EXPECT_EQ(read(R"({"hitCount":3}{"hitCount":4})").getHitCount(), 3);
  // The two trailing bytes are not valid UTF-8, so this read succeeds only if the bytes after the
  // first value are not held against the body.
  EXPECT_EQ(read("{\"hitCount\":3}\xFF\xFE").getHitCount(), 3);
}

TEST(RecordJsonTest, RejectsMalformedAndBlankBodies) {
  EXPECT_EQ(failureOf(""), "No content to map due to end-of-input");
  EXPECT_EQ(failureOf("  \r\n\t "), "No content to map due to end-of-input");
  // A byte order mark followed by a space counts as blank and gets the same message as an empty
  // body, not a syntax error.
  EXPECT_EQ(failureOf("\xEF\xBB\xBF "), "No content to map due to end-of-input");
  for (std::string_view body : {"{", "{\"hitCount\":1", "{\"hitCount\":}", "{\"hitCount\" 1}",
                                "{hitCount:1}", "{'hitCount':1}", "{\"a\":1,}", "{\"a\":[1,]}",
                                "{\"a\":01}", "{\"a\":NaN}", "{\"a\":\"\x01\"}", "{\"a\":\"\xFF\"}",
                                "{\"a\":\"\\x\"}", "{\"a\":1} ", "nul", "{/*c*/}", "{\"a\":tru}"}) {
    // This entry is complete JSON followed by a space, which reads without failure, so it is kept
    // out of the check below.
    if (std::string_view(body) == "{\"a\":1} ") continue;
    EXPECT_NE(failureOf(body), "") << body;
  }
  // The body is 13 characters long, and the reported column is the one just after its last
  // character.
  EXPECT_EQ(failureOf("{\"hitCount\":1"),
            "parse error at line 1, column 14: syntax error while parsing object - unexpected end "
            "of input; expected '}'");
}

TEST(RecordJsonTest, MessagesNameTheField) {
  EXPECT_EQ(failureOf(R"({"hitCount":2147483648})"),
            "Numeric value (\"2147483648\") out of range of int (-2147483648 - 2147483647) for "
            "SanctionsQueryResponse[\"hitCount\"]");
  // Index 19 is the length of the date and time text, the point where an offset should have
  // followed.
  EXPECT_EQ(failureOf(R"({"export":{"generationDate":"2024-10-01T12:00:00"}})"),
            "Cannot read String value (\"2024-10-01T12:00:00\") as `ZonedDateTime` for "
            "Export[\"generationDate\"]: Text '2024-10-01T12:00:00' could not be parsed at index 19");
  // Entries are counted from 0, so the number after the first {} is reported as [1].
  EXPECT_EQ(failureOf(R"({"sanctions":[{},1]})"),
            "Cannot read Number value (\"1\") as `Sanction` for an entry of List<Sanction>[1]");
  EXPECT_EQ(failureOf(R"({"export":"x"})"),
            "Cannot read String value (\"x\") as `Export` for SanctionsQueryResponse[\"export\"]");
  // A rejected value is quoted in the message, and the quotation must be shortened: 5000
  // characters of input may not produce a message of 400 or more.
  const std::string longText(5000, 'x');
  const std::string message = failureOf(R"({"hitCount":")" + longText + "\"}");
  EXPECT_LT(message.size(), 400u);
}

// Builds an object whose ignored member holds the given number of arrays inside each other, giving
// a nesting depth of arrays + 1.
std::string nested(std::size_t arrays) {
  return R"({"x":)" + std::string(arrays, '[') + std::string(arrays, ']') + "}";
}

TEST(RecordJsonTest, Limits) {
  // The answer object is the first level.
  EXPECT_EQ(failureOf(nested(999)), "");
  // 1000 arrays plus the outer object make depth 1001, one past the limit, while the 999 above
  // land exactly on it. The limit holds although nobody reads the member x.
  EXPECT_EQ(failureOf(nested(1000)),
            "Document nesting depth (1001) exceeds the maximum allowed (1000)");
  EXPECT_NE(failureOf(std::string(100000, '[')), "");

  const std::string name50k(50000, 'n');
  EXPECT_EQ(failureOf("{\"" + name50k + "\":1}"), "");
  EXPECT_EQ(failureOf("{\"" + name50k + "n\":1}"),
            "Name length (50001) exceeds the maximum allowed (50000)");
  // Counted in UTF-16 code units: U+1F600 takes two.
  std::string name25k;
  // 25000 characters of two units each make exactly 50000, so the single n added further down goes
  // over. Counted in bytes the name would already be 100000 long, and counted in characters it
  // would be far below the limit.
  for (int i = 0; i < 25000; ++i) name25k += "\xF0\x9F\x98\x80";
  EXPECT_EQ(failureOf("{\"" + name25k + "\":1}"), "");
  EXPECT_NE(failureOf("{\"" + name25k + "n\":1}"), "");

  // The point counts toward the length: "1." and 998 zeros are 1000 characters, and one more zero
  // makes 1001.
  const std::string digits1000 = "1." + std::string(998, '0');
  EXPECT_EQ(read(R"({"hitCount":)" + digits1000 + "}").getHitCount(), 1);
  EXPECT_EQ(failureOf(R"({"x":)" + digits1000 + "0}"),
            "Number value length (1001) exceeds the maximum allowed (1000)");

  const std::string text20m(20000000, 'a');
  // Reads a text of exactly the maximum length and checks that it arrives whole; one more
  // character fails below, even in an ignored member.
  EXPECT_EQ(read(R"({"provider":")" + text20m + "\"}").getProvider()->size(), 20000000u);
  EXPECT_EQ(failureOf(R"({"x":")" + text20m + "a\"}"),
            "String value length (20000001) exceeds the maximum allowed (20000000)");
}

// Widens ASCII text by adding a zero byte before or after each character, which is correct only
// for characters below U+0080.
std::string utf16(std::string_view ascii, bool bigEndian, bool bom) {
  std::string out;
  if (bom) out += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii) {
    if (bigEndian) out += '\0';
    out += c;
    if (!bigEndian) out += '\0';
  }
  return out;
}

std::string utf32(std::string_view ascii, bool bigEndian, bool bom) {
  std::string out;
  // The marks contain zero bytes, so their length is given explicitly; as plain C strings the
  // big-endian mark would come out empty and the little-endian one would lose its last two bytes.
  if (bom) out += bigEndian ? std::string("\0\0\xFE\xFF", 4) : std::string("\xFF\xFE\0\0", 4);
  for (char c : ascii) {
    if (bigEndian) out += std::string(3, '\0');
    out += c;
    if (!bigEndian) out += std::string(3, '\0');
  }
  return out;
}

TEST(RecordJsonTest, RecognisesUnicodeEncodings) {
  const std::string json = R"({"hitCount":7,"provider":"p"})";
  // The bytes decide the encoding, not the given name: UTF-16 and UTF-32 bodies must read under
  // "utf-8" as well, in both byte orders and with or without a mark.
  for (std::string_view charset : {"", "utf-8", "utf-16", "utf-32"}) {
    for (bool bom : {false, true}) {
      for (bool big : {false, true}) {
        EXPECT_EQ(read(utf16(json, big, bom), charset).getHitCount(), 7) << charset << bom << big;
        EXPECT_EQ(read(utf32(json, big, bom), charset).getHitCount(), 7) << charset << bom << big;
      }
      EXPECT_EQ(read((bom ? "\xEF\xBB\xBF" : "") + json, charset).getHitCount(), 7);
    }
  }
  // A supplementary character in UTF-16 arrives as UTF-8.
  const std::string body = std::string("\0{\0\"\0p\0r\0o\0v\0i\0d\0e\0r\0\"\0:\0\"\xD8\x3D\xDE\x00\0\"\0}", 34);
  EXPECT_EQ(read(body, "").getProvider(), "\xF0\x9F\x98\x80");
  // Ten bytes are two whole UTF-32 units and half of a third, so the body breaks off inside a
  // character.
  EXPECT_NE(failureOf(utf32(json, true, false).substr(0, 10), ""), "");
}

TEST(RecordJsonTest, DecodesNamedCharsets) {
  EXPECT_EQ(read("{\"provider\":\"Caf\xE9\"}", "iso-8859-1").getProvider(), "Caf\xC3\xA9");
  // The byte A4 is the euro sign in ISO-8859-15 but a different sign in ISO-8859-1, so this tells
  // the two tables apart. In windows-1252 the euro sits at 80.
  EXPECT_EQ(read("{\"provider\":\"\xA4\"}", "iso-8859-15").getProvider(), "\xE2\x82\xAC");
  EXPECT_EQ(read("{\"provider\":\"\x80\"}", "windows-1252").getProvider(), "\xE2\x82\xAC");
  EXPECT_EQ(failureOf("{}", "no-such-charset"), "Unsupported character set: no-such-charset");
}

TEST(RecordJsonTest, FailedReadLeavesNothingBehind) {
  // A later failure discards the records already built.
  EXPECT_NE(failureOf(R"({"provider":"p","export":{"description":"d"},"hitCount":"x"})"), "");
  // The body ends where the value of x should begin, after the provider and the list have been
  // read in full.
  EXPECT_NE(failureOf(R"({"provider":"p","sanctions":[{"id":1}],"x":)"), "");
}

// Damaged answers either read or fail with the reader's failure; nothing else escapes.
TEST(RecordJsonTest, DamagedBodiesFailCleanly) {
  // Mixes the lenient forms, such as a count in quotes, a fractional id, a numeric description and
  // an offset without a colon, so that random edits hit those paths too.
  const std::string valid =
      R"({"provider":"p","sanctionsQueryRequest":{"searchParam":"a","searchValue":"b"},)"
      R"("hitCount":"2","export":{"globalFileId":1.5,"generationDate":"2024-10-01T12:00+0200",)"
      R"("description":7},"sanctions":[{"id":"3","xml":"<x>\u00e9</x>"},null],"x":[{"y":[]}]})";
  // Confirms that the undamaged body reads as intended. Were it already refused, the rounds below
  // would mostly exercise one early failure.
  const auto baseline = read(valid);
  ASSERT_EQ(baseline.getHitCount(), 2);
  ASSERT_EQ(baseline.getExport()->getGlobalFileId(), 1);
  ASSERT_EQ(baseline.getExport()->getDescription(), "7");
  ASSERT_EQ(baseline.getExport()->getGenerationDate()->toString(), "2024-10-01T10:00Z");
  std::uint32_t seed = 12345;
  // The seed is fixed and the arithmetic wraps in 32 unsigned bits, so each run produces the same
  // bodies and a failure can be repeated. The shift drops the low bits, which repeat quickly in
  // this kind of generator.
  const auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  // Mostly characters that carry meaning in JSON, plus a NUL and a byte that is never valid in
  // UTF-8. Using sizeof minus 1 leaves out the literal's own terminator but keeps the NUL written
  // inside it.
  static constexpr char kBytes[] = "{}[]\":,0-1.eE+ nulltruefalse\\\x00\xFF";
  for (int round = 0; round < 3000; ++round) {
    std::string body = valid;
    for (int edits = 1 + next() % 3; edits > 0; --edits) {
      const std::size_t at = next() % body.size();
      switch (next() % 3) {
        case 0: body[at] = kBytes[next() % (sizeof kBytes - 1)]; break;
        // Removes up to four bytes; near the end of the body erase stops at the last byte by
        // itself.
        case 1: body.erase(at, 1 + next() % 4); break;
        default: body.insert(at, 1, kBytes[next() % (sizeof kBytes - 1)]); break;
      }
      // Keeps the body from becoming empty, because the next edit takes a remainder by its size,
      // which must not be zero.
      if (body.empty()) body = "{";
    }
    try {
      (void)readSanctionsQueryResponse(body, "");
    } catch (const JsonReadFailure&) {
    } catch (const std::exception& e) {
      // Reached only by an exception that is not a JsonReadFailure, since that handler comes
      // first. The body is printed so that the case can be replayed on its own.
      ADD_FAILURE() << body << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace tolva
