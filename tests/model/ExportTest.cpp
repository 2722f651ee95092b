/*
 * Checks the text, hash and equality of Export with null and filled fields, with expected hashes
 * worked out by hand or from the date's own hash.
 */
#include "model/Export.h"

#include <gtest/gtest.h>

namespace tolva {
namespace {

TEST(ExportTest, EmptyExport) {
  const Export empty;
  // The hash starts at 1 and takes each field as hash * 59 + value, with 43 for null: 102, then
  // 6061, then 357642.
  EXPECT_EQ(empty.hashCode(), 357642);
  EXPECT_EQ(empty.toString(), "Export(globalFileId=null, generationDate=null, description=null)");
  EXPECT_TRUE(empty.equals(&empty));
  EXPECT_FALSE(empty.equals(nullptr));
}

TEST(ExportTest, FilledExport) {
  Export e;
  e.setGlobalFileId(7);
  e.setDescription("d");
  EXPECT_EQ(e.hashCode(), 232383);
  e.setGenerationDate(ZonedDateTime::of(2024, 10, 1, 10, 0, 0, 500000000, 0));
  EXPECT_EQ(e.toString(),
            "Export(globalFileId=7, generationDate=2024-10-01T10:00:00.500Z, description=d)");
  const auto dateHash = static_cast<std::uint32_t>(
      ZonedDateTime::of(2024, 10, 1, 10, 0, 0, 500000000, 0).hashCode());
  // Unsigned arithmetic wraps where signed overflow would be undefined. The string "d" hashes to
  // its one character, 100.
  EXPECT_EQ(e.hashCode(), static_cast<std::int32_t>(((59u + 7u) * 59u + dateHash) * 59u + 'd'));
}

TEST(ExportTest, DatesOfTheSameInstantInOtherZonesDiffer) {
  Export utc;
  utc.setGenerationDate(ZonedDateTime::of(2024, 10, 1, 10, 0, 0, 0, 0));
  Export paris;
  // 12:00 at +02:00 is 10:00 UTC, the same instant, yet equality compares the zone too.
  paris.setGenerationDate(ZonedDateTime::ofRegion(2024, 10, 1, 12, 0, 0, 0, 7200, "Europe/Paris"));
  EXPECT_FALSE(utc.equals(&paris));
  EXPECT_EQ(paris.toString(),
            "Export(globalFileId=null, generationDate=2024-10-01T12:00+02:00[Europe/Paris], "
            "description=null)");
  Export same;
  same.setGenerationDate(ZonedDateTime::of(2024, 10, 1, 10, 0, 0, 0, 0));
  EXPECT_TRUE(utc.equals(&same));
  EXPECT_EQ(utc.hashCode(), same.hashCode());
}

}  // namespace
}  // namespace tolva
