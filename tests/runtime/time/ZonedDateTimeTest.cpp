/*
 * Pins down the date-time value type: its ISO text, equality, zone ids, conversion to UTC,
 * construction from epoch seconds, and the ranges it refuses. Values are built from local fields
 * plus an offset in seconds, with an optional region name, and are mostly compared through
 * toString(). Later tests lean on the text format and on equality, so a break in either shows up
 * in several tests at once.
 */
#include "runtime/time/ZonedDateTime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolva {
namespace {

TEST(ZonedDateTimeTest, IsoText) {
  struct Case {
    ZonedDateTime value;
    std::string text;
  };
  // The arguments run year, month, day, hour, minute, second, nanosecond, offset in seconds.
  // Seconds are left out when both they and the nanoseconds are zero. A fraction takes three, six
  // or nine digits, the fewest that lose nothing: 500000000 gives .500, 120000 gives .000120 and 1
  // gives .000000001. Years are padded to four digits, and those above 9999 carry a plus sign.
  const std::vector<Case> cases = {
      {ZonedDateTime::of(2024, 10, 1, 10, 0, 0, 0, 0), "2024-10-01T10:00Z"},
      {ZonedDateTime::of(2024, 10, 1, 10, 0, 5, 0, 0), "2024-10-01T10:00:05Z"},
      {ZonedDateTime::of(2024, 10, 1, 10, 0, 0, 500000000, 0), "2024-10-01T10:00:00.500Z"},
      {ZonedDateTime::of(2024, 10, 1, 10, 0, 0, 1000, 0), "2024-10-01T10:00:00.000001Z"},
      {ZonedDateTime::of(2024, 10, 1, 10, 0, 0, 120000, 0), "2024-10-01T10:00:00.000120Z"},
      {ZonedDateTime::of(2024, 10, 1, 10, 0, 0, 1, 0), "2024-10-01T10:00:00.000000001Z"},
      {ZonedDateTime::of(2024, 10, 1, 10, 0, 0, 123456789, 0), "2024-10-01T10:00:00.123456789Z"},
      {ZonedDateTime::of(2024, 10, 1, 12, 0, 0, 0, 7200), "2024-10-01T12:00+02:00"},
      {ZonedDateTime::of(2024, 10, 1, 12, 0, 0, 0, -(5 * 3600 + 30 * 60)), "2024-10-01T12:00-05:30"},
      {ZonedDateTime::of(2024, 10, 1, 12, 0, 0, 0, 3600 + 30), "2024-10-01T12:00+01:00:30"},
      {ZonedDateTime::of(2024, 10, 1, 12, 0, 0, 0, -1), "2024-10-01T12:00-00:00:01"},
      {ZonedDateTime::ofRegion(2024, 10, 1, 12, 0, 0, 0, 7200, "Europe/Paris"),
       "2024-10-01T12:00+02:00[Europe/Paris]"},
      {ZonedDateTime::ofRegion(2024, 10, 1, 12, 0, 0, 0, 0, "UTC"), "2024-10-01T12:00Z[UTC]"},
      {ZonedDateTime::of(5, 1, 2, 3, 4, 0, 0, 0), "0005-01-02T03:04Z"},
      {ZonedDateTime::of(0, 1, 1, 0, 0, 0, 0, 0), "0000-01-01T00:00Z"},
      {ZonedDateTime::of(-1, 1, 1, 0, 0, 0, 0, 0), "-0001-01-01T00:00Z"},
      {ZonedDateTime::of(-12345, 1, 1, 0, 0, 0, 0, 0), "-12345-01-01T00:00Z"},
      {ZonedDateTime::of(9999, 12, 31, 23, 59, 59, 0, 0), "9999-12-31T23:59:59Z"},
      {ZonedDateTime::of(10000, 1, 1, 0, 0, 0, 0, 0), "+10000-01-01T00:00Z"},
      {ZonedDateTime::of(999999999, 12, 31, 23, 59, 59, 999999999, 0),
       "+999999999-12-31T23:59:59.999999999Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value.toString(), c.text);
}

// All three values name the same instant, since 12:00 less 7200 seconds is 10:00, yet none equals
// another. Comparing instants therefore has to go through toEpochSecond() or toUtc().
TEST(ZonedDateTimeTest, EqualityTakesLocalTimeOffsetAndZone) {
  const auto utc = ZonedDateTime::of(2024, 10, 1, 10, 0, 0, 0, 0);
  const auto paris = ZonedDateTime::ofRegion(2024, 10, 1, 12, 0, 0, 0, 7200, "Europe/Paris");
  const auto plusTwo = ZonedDateTime::of(2024, 10, 1, 12, 0, 0, 0, 7200);
  EXPECT_EQ(utc.toEpochSecond(), paris.toEpochSecond());
  EXPECT_NE(utc, paris);
  // The local time and the offset agree here; only the region name differs, and that is enough to
  // make the values unequal.
  EXPECT_NE(paris, plusTwo);
  EXPECT_NE(utc, plusTwo);
  EXPECT_EQ(paris, ZonedDateTime::ofRegion(2024, 10, 1, 12, 0, 0, 0, 7200, "Europe/Paris"));
  EXPECT_EQ(paris.hashCode(),
            ZonedDateTime::ofRegion(2024, 10, 1, 12, 0, 0, 0, 7200, "Europe/Paris").hashCode());
  EXPECT_NE(ZonedDateTime::of(2024, 10, 1, 10, 0, 0, 1, 0), utc);
  // Conversion drops the region as well as the offset: a result still carrying "Europe/Paris"
  // would not equal the plain UTC value.
  EXPECT_EQ(paris.toUtc(), utc);
  EXPECT_EQ(plusTwo.toUtc(), utc);
}

TEST(ZonedDateTimeTest, ZoneIds) {
  EXPECT_EQ(ZonedDateTime::of(2024, 1, 1, 0, 0, 0, 0, 0).getZoneId(), "Z");
  // Without a region the id is made from the offset, so -3600 seconds becomes "-01:00" and zero
  // becomes "Z".
  EXPECT_EQ(ZonedDateTime::of(2024, 1, 1, 0, 0, 0, 0, -3600).getZoneId(), "-01:00");
  EXPECT_TRUE(ZonedDateTime::of(2024, 1, 1, 0, 0, 0, 0, -3600).isOffsetZone());
  const auto paris = ZonedDateTime::ofRegion(2024, 1, 1, 0, 0, 0, 0, 3600, "Europe/Paris");
  EXPECT_EQ(paris.getZoneId(), "Europe/Paris");
  EXPECT_FALSE(paris.isOffsetZone());
}

TEST(ZonedDateTimeTest, ConvertsToUtcAcrossDayMonthAndYearEdges) {
  struct Case {
    ZonedDateTime local;
    std::string utc;
  };
  // Each row makes the offset carry over a calendar edge. 01:00 on 1 January at +02:00 is 23:00 on
  // 31 December of the year before, and 23:00 on 28 February at -01:00 lands on the 29th in 2024
  // but on 1 March in 2023. The 64800 row moves back 18 hours and must keep its 5 nanoseconds. The
  // London row passes offset 0 for a summer date and stays at 00:00, so the given offset counts,
  // not the region's rules.
  const std::vector<Case> cases = {
      {ZonedDateTime::of(2024, 10, 1, 12, 0, 0, 0, 7200), "2024-10-01T10:00Z"},
      {ZonedDateTime::of(2024, 1, 1, 1, 0, 0, 0, 7200), "2023-12-31T23:00Z"},
      {ZonedDateTime::of(2023, 12, 31, 23, 30, 0, 0, -3600), "2024-01-01T00:30Z"},
      {ZonedDateTime::of(2024, 2, 28, 23, 0, 0, 0, -3600), "2024-02-29T00:00Z"},
      {ZonedDateTime::of(2023, 2, 28, 23, 0, 0, 0, -3600), "2023-03-01T00:00Z"},
      {ZonedDateTime::of(1970, 1, 1, 0, 0, 0, 5, 64800), "1969-12-31T06:00:00.000000005Z"},
      {ZonedDateTime::ofRegion(2024, 6, 1, 0, 0, 0, 0, 0, "Europe/London"), "2024-06-01T00:00Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.local.toUtc().toString(), c.utc);
    EXPECT_TRUE(c.local.toUtc().isOffsetZone());
  }
}

TEST(ZonedDateTimeTest, FromEpochSeconds) {
  EXPECT_EQ(ZonedDateTime::ofEpochSecondUtc(0, 0).toString(), "1970-01-01T00:00Z");
  EXPECT_EQ(ZonedDateTime::ofEpochSecondUtc(1727776800, 0).toString(), "2024-10-01T10:00Z");
  EXPECT_EQ(ZonedDateTime::ofEpochSecondUtc(-1, 0).toString(), "1969-12-31T23:59:59Z");
  EXPECT_EQ(ZonedDateTime::ofEpochSecondUtc(-1, -500000000).toString(), "1969-12-31T23:59:58.500Z");
  EXPECT_EQ(ZonedDateTime::ofEpochSecondUtc(0, 1500000000).toString(), "1970-01-01T00:00:01.500Z");
  EXPECT_EQ(ZonedDateTime::ofEpochSecondUtc(951782400, 0).toString(), "2000-02-29T00:00Z");
  EXPECT_EQ(ZonedDateTime::ofEpochSecondUtc(-62135596800, 0).toString(), "0001-01-01T00:00Z");
  // Both ends of the supported years must survive the trip through epoch seconds, and one step
  // beyond either must throw. At the lower end a single nanosecond less is enough, because it
  // borrows a whole second.
  const auto max = ZonedDateTime::of(999999999, 12, 31, 23, 59, 59, 0, 0);
  EXPECT_EQ(ZonedDateTime::ofEpochSecondUtc(max.toEpochSecond(), 0), max);
  const auto min = ZonedDateTime::of(-999999999, 1, 1, 0, 0, 0, 0, 0);
  EXPECT_EQ(ZonedDateTime::ofEpochSecondUtc(min.toEpochSecond(), 0), min);
  EXPECT_THROW(ZonedDateTime::ofEpochSecondUtc(max.toEpochSecond() + 1, 0), DateTimeFailure);
  EXPECT_THROW(ZonedDateTime::ofEpochSecondUtc(min.toEpochSecond(), -1), DateTimeFailure);
  // The extreme inputs must end in the same exception, not in an overflow on the way to a year.
  EXPECT_THROW(ZonedDateTime::ofEpochSecondUtc(INT64_MAX, 0), DateTimeFailure);
  EXPECT_THROW(ZonedDateTime::ofEpochSecondUtc(INT64_MIN, 0), DateTimeFailure);
}

TEST(ZonedDateTimeTest, RejectsImpossibleFields) {
  // 2023 is no leap year. Of the century years, 2000 is one because 400 divides it, and 1900 is
  // not.
  EXPECT_THROW(ZonedDateTime::of(2023, 2, 29, 0, 0, 0, 0, 0), DateTimeFailure);
  EXPECT_NO_THROW(ZonedDateTime::of(2000, 2, 29, 0, 0, 0, 0, 0));
  EXPECT_THROW(ZonedDateTime::of(1900, 2, 29, 0, 0, 0, 0, 0), DateTimeFailure);
  EXPECT_THROW(ZonedDateTime::of(2024, 4, 31, 0, 0, 0, 0, 0), DateTimeFailure);
  EXPECT_THROW(ZonedDateTime::of(2024, 13, 1, 0, 0, 0, 0, 0), DateTimeFailure);
  EXPECT_THROW(ZonedDateTime::of(2024, 0, 1, 0, 0, 0, 0, 0), DateTimeFailure);
  EXPECT_THROW(ZonedDateTime::of(2024, 1, 0, 0, 0, 0, 0, 0), DateTimeFailure);
  EXPECT_THROW(ZonedDateTime::of(2024, 1, 1, 24, 0, 0, 0, 0), DateTimeFailure);
  EXPECT_THROW(ZonedDateTime::of(2024, 1, 1, 0, 60, 0, 0, 0), DateTimeFailure);
  EXPECT_THROW(ZonedDateTime::of(2024, 1, 1, 0, 0, 60, 0, 0), DateTimeFailure);
  EXPECT_THROW(ZonedDateTime::of(2024, 1, 1, 0, 0, 0, 1000000000, 0), DateTimeFailure);
  // The offset range is 18 hours inclusive on both sides: one second more throws, while exactly
  // -18 hours is accepted below.
  EXPECT_THROW(ZonedDateTime::of(2024, 1, 1, 0, 0, 0, 0, 18 * 3600 + 1), DateTimeFailure);
  EXPECT_NO_THROW(ZonedDateTime::of(2024, 1, 1, 0, 0, 0, 0, -18 * 3600));
  EXPECT_THROW(ZonedDateTime::of(1000000000, 1, 1, 0, 0, 0, 0, 0), DateTimeFailure);
  // The same instant moved to UTC may leave the supported years.
  EXPECT_THROW(ZonedDateTime::of(999999999, 12, 31, 23, 0, 0, 0, -3600).toUtc(), DateTimeFailure);
}

TEST(ZonedDateTimeTest, DefaultIsTheEpochInUtc) {
  EXPECT_EQ(ZonedDateTime().toString(), "1970-01-01T00:00Z");
  // Equality covers the zone too, so this also shows that the default value has the plain UTC
  // offset and no region.
  EXPECT_EQ(ZonedDateTime(), ZonedDateTime::ofEpochSecondUtc(0, 0));
}

}  // namespace
}  // namespace tolva
