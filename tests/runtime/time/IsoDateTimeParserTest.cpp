/*
 * Checks IsoDateTimeParser by comparing text with text. A helper turns each parse into either the
 * printed value or "fails: " and the message, so accepted and rejected inputs go through the same
 * kind of table. The tables cover normalised output, region names, the index reported for
 * malformed text, and well-formed text with impossible values.
 */
#include "runtime/time/IsoDateTimeParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolva {
namespace {

// Reads with the system database; the cases that need a region skip without it.
std::string parsed(std::string_view text) {
  // Only date-time failures become text; anything else escapes and fails the test.
  try {
    return IsoDateTimeParser().parse(text).toString();
  } catch (const DateTimeFailure& f) {
    return "fails: " + f.message().value_or("");
  }
}

TEST(IsoDateTimeParserTest, KeepsTheValueAsWritten) {
  struct Case {
    std::string text;
    std::string value;
  };
  // Printing normalises without moving the time: zero seconds disappear, .5 is padded to .500,
  // +0200 gains its colon and -00:00 becomes Z. An offset that disagrees with the bracketed zone
  // is kept as written.
  const std::vector<Case> cases = {
      {"2024-10-01T12:00:00+02:00", "2024-10-01T12:00+02:00"},
      {"2024-10-01T12:00:00.5+02:00", "2024-10-01T12:00:00.500+02:00"},
      {"2024-10-01T12:00:00.000000001-00:30", "2024-10-01T12:00:00.000000001-00:30"},
      {"2024-10-01T12:00:07+0200", "2024-10-01T12:00:07+02:00"},
      {"2024-10-01T12:00+02:00:30", "2024-10-01T12:00+02:00:30"},
      {"2024-10-01T12:00-00:00", "2024-10-01T12:00Z"},
      {"2024-10-01T12:00+05", "2024-10-01T12:00+05:00"},
      {"2024-10-01T12:00:00+02:00[UTC]", "2024-10-01T12:00+02:00[UTC]"},
      {"+999999999-12-31T23:59:59.999999999Z", "+999999999-12-31T23:59:59.999999999Z"},
      {"-999999999-01-01T00:00Z", "-999999999-01-01T00:00Z"},
      {"0000-01-01T00:00Z", "0000-01-01T00:00Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.text), c.value) << c.text;
}

TEST(IsoDateTimeParserTest, RegionIdsComeFromTheDatabase) {
  // Without the database even a valid region would be rejected, so the test is skipped.
  if (!isKnownZoneId("Europe/Paris")) GTEST_SKIP() << "no time-zone database";
  EXPECT_EQ(parsed("2024-10-01T12:00:00+0200[Europe/Paris]"), "2024-10-01T12:00+02:00[Europe/Paris]");
  EXPECT_EQ(parsed("2024-10-01T12:00Z[Nowhere/City]"),
            "fails: Text '2024-10-01T12:00Z[Nowhere/City]' could not be parsed: Unknown time-zone "
            "ID: Nowhere/City");
}

TEST(IsoDateTimeParserTest, ReportsWhereTheTextStopsMakingSense) {
  struct Case {
    std::string text;
    std::size_t index;
  };
  // The index is not always the offending character. A fraction takes nine digits, so a tenth is
  // reported at 20 + 9 = 29, but a bad offset is often reported at its start: "+0200x" gives 16,
  // not 21. Text that ends too early reports its own length, as with 19 in the first case.
  const std::vector<Case> cases = {
      {"2024-10-01T12:00:00", 19},
      {"2024-10-01T12:00", 16},
      {"2024-10-0112:00Z", 10},
      {"2024/10/01T12:00Z", 4},
      {"224-10-01T12:00Z", 3},
      {"+2024-10-01T12:00Z", 5},
      {"-0000-01-01T00:00Z", 5},
      {"2024-10-01T12:00:00.Z", 20},
      {"2024-10-01T12:00:00.1234567890Z", 29},
      {"2024-10-01T12:00+0200x", 16},
      {"2024-10-01T12:00+020", 19},
      {"2024-10-01T12:00+02:0", 16},
      {"2024-10-01T12:00Z ", 17},
      {"2024-10-01T12:00+02:00:6", 16},
      {"2024-10-01T12:00+01:60", 16},
      {"2024-10-01T12:00Z[UTC]]", 22},
      {"2024-10-01T12:00Z[UTC", 17},
      {"2024-10-01T12:00Z[]", 17},
      {"2024-10-01T12:00+19:00", 16},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parsed(c.text), "fails: Text '" + c.text + "' could not be parsed at index " +
                                  std::to_string(c.index));
  }
}

TEST(IsoDateTimeParserTest, RejectsImpossibleValues) {
  for (std::string_view text : {"2023-02-29T00:00Z", "2024-04-31T00:00Z", "2024-00-10T00:00Z",
                                "2024-10-01T24:00Z", "2024-10-01T23:60Z", "2024-10-01T23:59:60Z"}) {
    // These texts have the right shape, so the message gives a reason after a colon instead of an
    // index. Only the part before the reason is compared.
    EXPECT_EQ(parsed(text).rfind("fails: Text '" + std::string(text) + "' could not be parsed: ", 0), 0u)
        << parsed(text);
  }
}

}  // namespace
}  // namespace tolva
