/*
 * Checks which offered lines History keeps and how its entries survive a trip through a file. The
 * keeping rules are tested in memory; the file tests share a temporary directory and look at the
 * file's bytes and permission bits as well as the reloaded entries.
 */
#include "runtime/terminal/History.h"

#include <gtest/gtest.h>

#include "support/ProcessRunner.h"
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tolva::terminal {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::string>;

TEST(HistoryTest, KeepingRules) {
  // Only a direct repeat is dropped: in a, b, a the last line stays. A line that trims to nothing
  // is not kept.
  struct Case {
    Entries offered;
    Entries kept;
  } cases[] = {
      {{"help", "help", "history"}, {"help", "history"}},
      {{"", "help"}, {"help"}},
      {{" help", "\thelp"}, {"help"}},  // a leading blank hides the line; a tab does not
      {{"help  ", "help"}, {"help"}},   // kept lines are trimmed before the repeat check
      {{"a", "b", "a"}, {"a", "b", "a"}},
      {{"\t \t"}, {}},
  };
  for (const auto& c : cases) {
    History history;
    for (const auto& line : c.offered) history.add(line);
    EXPECT_EQ(history.entries(), c.kept);
  }
}

class HistoryFileTest : public ::testing::Test {
 protected:
  tolva::testing::TempDirectory temp_;
  // Refers into temp_, so it must be declared after it.
  const fs::path& dir_ = temp_.path();
};

TEST_F(HistoryFileTest, SavedFileIsOwnerOnlyAndLoadsBack) {
  History history;
  history.add("help");
  // The file holds one entry per line, so the line break inside this entry is saved as a blank.
  // The reloaded entry therefore differs from the one in memory.
  history.add("query api a \"b\nc\"");
  std::string path = (dir_ / "history").string();
  ASSERT_TRUE(history.save(path));

  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "help\nquery api a \"b c\"\n");

  History loaded;
  loaded.load(path);
  EXPECT_EQ(loaded.entries(), (Entries{"help", "query api a \"b c\""}));
}

TEST_F(HistoryFileTest, ExistingFileBecomesOwnerOnly) {
  std::string path = (dir_ / "history").string();
  // The temporary stream closes at the end of this statement, so the file exists before its mode
  // is widened.
  std::ofstream(path) << "old\n";
  ::chmod(path.c_str(), 0644);
  History history;
  history.add("new");
  ASSERT_TRUE(history.save(path));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(HistoryFileTest, MissingFileLoadsNothingAndUnwritablePlaceFails) {
  History history;
  history.load((dir_ / "absent").string());
  EXPECT_TRUE(history.entries().empty());
  // Saving does not create missing parent directories; it reports failure through its result.
  EXPECT_FALSE(history.save((dir_ / "no" / "such" / "dir").string()));
}

}  // namespace
}  // namespace tolva::terminal
