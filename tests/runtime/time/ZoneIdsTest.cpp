/*
 * Checks which zone ids are accepted: offset ids judged by their text alone, and region ids looked
 * up as files in a zone directory. The fixture builds a small directory for each of its tests and
 * removes it afterwards, so those results don't depend on the machine. A separate test reads the
 * system's zone database and is skipped where there is none.
 */
#include "runtime/time/ZoneIds.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tolva {
namespace {

namespace fs = std::filesystem;

// A small zone directory: one compiled tz file, one other file, one directory.
class ZoneIdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes running at the same time out of each other's
    // directory.
    dir_ = fs::temp_directory_path() / ("tolva-zoneinfo-" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "Europe");
    // Each stream is a temporary that closes at the end of its statement, so the bytes are on file
    // before a test looks at them.
    std::ofstream(dir_ / "Europe/Paris", std::ios::binary) << "TZif2 rest of the data";
    std::ofstream(dir_ / "Europe/Notes", std::ios::binary) << "not a tz file";
    std::ofstream(dir_ / "Etc+1", std::ios::binary) << "TZif";
  }
  void TearDown() override { fs::remove_all(dir_); }

  bool known(std::string_view id) const { return isKnownZoneId(id, dir_.string()); }

  fs::path dir_;
};

TEST_F(ZoneIdsTest, OffsetIds) {
  for (std::string_view id : {"Z", "UTC", "GMT", "UT", "+02:00", "-05:30", "+1", "+01", "+0130",
                              "+01:30:15", "+013015", "+18:00", "-18", "UTC+01:00", "GMT-5",
                              "UT+0200", "UTC-01:00:30"}) {
    // None of these ids has a file in the fixture directory, so known() can accept them only by
    // their offset form.
    EXPECT_TRUE(isOffsetZoneId(id)) << id;
    EXPECT_TRUE(known(id)) << id;
  }
  // The limit is 18 hours inclusive: "+18:00" passes above, "+18:01" fails here. A one-digit hour
  // stands only without minutes, so "+1" passes and "+1:00" fails.
  for (std::string_view id : {"", "z", "utc", "+", "+123", "+18:01", "+19", "+01:60", "+1:00",
                              "UTC+", "UTC01:00", "UTCX", "GMT+25", "+01:00:60", "++01"}) {
    EXPECT_FALSE(isOffsetZoneId(id)) << id;
  }
}

TEST_F(ZoneIdsTest, RegionsMustBeCompiledTzFilesInsideTheDirectory) {
  EXPECT_TRUE(known("Europe/Paris"));
  EXPECT_TRUE(known("Etc+1"));
  EXPECT_FALSE(known("Europe/Notes"));
  EXPECT_FALSE(known("Europe"));
  EXPECT_FALSE(known("Europe/London"));
  EXPECT_FALSE(known("Europe//Paris"));
  EXPECT_FALSE(known("Europe/Paris/"));
  EXPECT_FALSE(known("/Europe/Paris"));
  // The file system would resolve this path to the existing Paris file, so the refusal has to come
  // from the id's text. The doubled slash and the "." segment work the same way.
  EXPECT_FALSE(known("Europe/../Europe/Paris"));
  EXPECT_FALSE(known("Europe/./Paris"));
  EXPECT_FALSE(known("E"));
  EXPECT_FALSE(known("1Europe"));
  EXPECT_FALSE(known("Europe/Paris\n"));
  EXPECT_FALSE(known("Europe\\Paris"));
}

TEST(SystemZoneIdsTest, KnowsCommonRegions) {
  if (!fs::exists(std::string(kSystemZoneInfoDir) + "/Europe/Paris")) {
    GTEST_SKIP() << "no time-zone database at " << kSystemZoneInfoDir;
  }
  EXPECT_TRUE(isKnownZoneId("Europe/Paris"));
  EXPECT_TRUE(isKnownZoneId("America/Argentina/Buenos_Aires"));
  EXPECT_TRUE(isKnownZoneId("America/Port-au-Prince"));
  EXPECT_FALSE(isKnownZoneId("Mars/Olympus_Mons"));
  EXPECT_FALSE(isKnownZoneId("zone.tab"));
}

}  // namespace
}  // namespace tolva
