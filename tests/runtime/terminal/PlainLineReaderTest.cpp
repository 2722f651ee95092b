#include "runtime/terminal/PlainLineReader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "runtime/failure/Failure.h"

namespace tolva::terminal {
namespace {

using Kind = ReadResult::Kind;

// Reads everything from a pipe holding the given bytes.
struct PipeReader {
  // Everything is written before anyone reads, so the bytes must fit the pipe's buffer or the
  // write would block. The write end is then closed, since a read would otherwise wait for more
  // instead of seeing the end.
  explicit PipeReader(const std::string& bytes) {
    EXPECT_EQ(::pipe(fds), 0);
    EXPECT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fds[1]);
  }
  ~PipeReader() { ::close(fds[0]); }
  int fds[2];
};

TEST(PlainLineReaderTest, ShowsThePromptBeforeEachReadAndSplitsLines) {
  // Covers a CRLF ending, an empty line and a last line without an ending.
  PipeReader input("help\r\n\nlast");
  std::string prompts;
  PlainLineReader reader(input.fds[0], [&](const std::string& prompt) { prompts += prompt; });
  ReadResult first = reader.readLine("p> ");
  ReadResult second = reader.readLine("p> ");
  ReadResult third = reader.readLine("p> ");
  ReadResult end = reader.readLine("p> ");
  EXPECT_EQ(first.kind, Kind::Line);
  EXPECT_EQ(first.text, "help");
  EXPECT_EQ(second.kind, Kind::Line);
  EXPECT_EQ(second.text, "");
  EXPECT_EQ(third.kind, Kind::Line);
  EXPECT_EQ(third.text, "last");
  EXPECT_EQ(end.kind, Kind::EndOfInput);
  // The read that finds the end has shown its prompt too, hence four.
  EXPECT_EQ(prompts, "p> p> p> p> ");
}

TEST(PlainLineReaderTest, EmptyInputEndsAtOnce) {
  PipeReader input("");
  PlainLineReader reader(input.fds[0], [](const std::string&) {});
  EXPECT_EQ(reader.readLine("p> ").kind, Kind::EndOfInput);
  // Asking again after the end gives the same answer.
  EXPECT_EQ(reader.readLine("p> ").kind, Kind::EndOfInput);
}

TEST(PlainLineReaderTest, LongLinesArriveWhole) {
  std::string line(10000, 'x');
  PipeReader input(line + "\n");
  PlainLineReader reader(input.fds[0], [](const std::string&) {});
  EXPECT_EQ(reader.readLine("").text, line);
}

TEST(PlainLineReaderTest, InputThatCannotBeReadFailsOnceThenHasEnded) {
  struct Case {
    const char* what;
    bool directory;  // else a descriptor that is not open
    std::string message;
  };
  const Case cases[] = {
      {"directory", true, "standard input: Is a directory"},
      {"closed descriptor", false, "standard input: Bad file descriptor"},
  };
  for (const Case& c : cases) {
    int fd = c.directory ? ::open(std::filesystem::temp_directory_path().c_str(), O_RDONLY) : 1000;
    if (c.directory) {
      ASSERT_GE(fd, 0);
    }
    int prompts = 0;
    PlainLineReader reader(fd, [&](const std::string&) { ++prompts; });
    try {
      reader.readLine("p> ");
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.kind(), "IOException") << c.what;
      EXPECT_EQ(failure.message(), c.message) << c.what;
    }
    // Reading again does not fail again, nor wait: the input has ended.
    EXPECT_EQ(reader.readLine("p> ").kind, Kind::EndOfInput) << c.what;
    EXPECT_EQ(prompts, 2) << c.what;
    if (c.directory) ::close(fd);
  }
}

}  // namespace
}  // namespace tolva::terminal
