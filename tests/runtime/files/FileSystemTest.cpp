/*
 * Checks the UTF-8 scan, the reading of whole files and the listing of directories. The scan works
 * on byte strings in memory; the other tests use a fixture that gives each test a fresh temporary
 * directory and removes it afterwards. File failures are matched by kind and by the path at the
 * start of their message.
 */
#include "runtime/files/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tolva {
namespace {

TEST(FileSystemTest, FindsTheFirstMalformedUtf8Sequence) {
  struct Case {
    std::string bytes;
    // Offset of the first bad byte, or nullopt for well-formed input. The length is compared only
    // when there is an offset.
    std::optional<std::size_t> at;
    std::size_t length;
  };
  // The length covers the bytes that still form a valid beginning. E2 82 could start a three-byte
  // form, so both count; A0 may not follow ED, so only the ED does.
  const Case cases[] = {
      {"plain ascii", std::nullopt, 0},
      {"\xEF\xBB\xBF<a/>", std::nullopt, 0},             // a byte-order mark is valid UTF-8
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", std::nullopt, 0},  // two- and four-byte forms
      {"ab\xFF", 2, 1},                                   // never a UTF-8 byte
      {"a\xC0\xAF", 1, 1},                                // overlong form of "/"
      {"x\xED\xA0\x80", 1, 1},                            // a UTF-16 surrogate
      {"\xF4\x90\x80\x80", 0, 1},                         // above U+10FFFF
      {"ok\xE2\x82", 2, 2},                               // cut off at the end
      {"\xC3(", 0, 1},                                    // bad continuation byte
  };
  for (const auto& c : cases) {
    std::size_t length = 0;
    EXPECT_EQ(firstInvalidUtf8(c.bytes, &length), c.at) << c.bytes;
    if (c.at) {
      EXPECT_EQ(length, c.length) << c.bytes;
    }
  }
}

class FileSystemFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs in parallel apart.
    dir_ = std::filesystem::temp_directory_path() /
           ("tolva-fs-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same name may have left.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void write(const std::string& name, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are written before
    // a test reads them.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::filesystem::path dir_;
};

TEST_F(FileSystemFilesTest, ReadsWholeFilesAndRejectsBadBytes) {
  write("good.xml", "\xEF\xBB\xBF<a>\xC3\xA9</a>");
  write("bad.xml", "<a>\xFF</a>");
  EXPECT_EQ(readUtf8File((dir_ / "good.xml").string()), "\xEF\xBB\xBF<a>\xC3\xA9</a>");
  try {
    readUtf8File((dir_ / "bad.xml").string());
    FAIL() << "bad bytes were accepted";
  } catch (const MalformedInputFailure& f) {
    // "<a>" fills offsets 0 to 2, so the FF stands at 3.
    EXPECT_NE(f.message()->find("byte offset 3"), std::string::npos) << *f.message();
  }
}

TEST_F(FileSystemFilesTest, NamesFileSystemFailuresByKindAndPath) {
  std::filesystem::create_directory(dir_ / "sub");
  write("file", "x");
  struct Case {
    std::function<void()> action;
    std::string kind;
    std::string path;
  };
  const std::string missing = (dir_ / "missing").string();
  const std::string file = (dir_ / "file").string();
  const std::string sub = (dir_ / "sub").string();
  const Case cases[] = {
      {[&] { DirectoryListing l(missing); }, "NoSuchFileException", missing},
      {[&] { DirectoryListing l(file); }, "NotDirectoryException", file},
      {[&] { readUtf8File(sub); }, "IOException", sub},
      {[&] { readUtf8File(missing); }, "NoSuchFileException", missing},
      {[&] { DirectoryListing l(std::string("a\0b", 3)); }, "InvalidPathException", ""},
  };
  for (const auto& c : cases) {
    try {
      c.action();
      ADD_FAILURE() << "no failure for " << c.kind;
    } catch (const Failure& f) {
      EXPECT_EQ(f.kind(), c.kind);
      EXPECT_EQ(f.message()->rfind(c.path, 0), 0u) << *f.message();
    }
  }
}

TEST_F(FileSystemFilesTest, ListsEveryEntryButDotAndDotDotOnce) {
  write("a.xml", "");
  write(".hidden", "");
  std::filesystem::create_directory(dir_ / "sub");
  DirectoryListing listing(dir_.string());
  // A multiset, so that an entry listed twice would show; it also makes the order of listing
  // irrelevant.
  std::multiset<std::string> names;
  while (auto name = listing.next()) names.insert(*name);
  listing.close();
  EXPECT_EQ(names, (std::multiset<std::string>{".hidden", "a.xml", "sub"}));
  EXPECT_EQ(listing.pathOf("a.xml"), (dir_ / "a.xml").string());
}

}  // namespace
}  // namespace tolva
