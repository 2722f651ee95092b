/*
 * Drives LineReaderInputSource from a scripted terminal reader and checks the events it gives the
 * shell. The script plays its results back in order and records both the prompts it was shown and
 * the lines it was told to remember. After a few calls of next(), each test compares the events
 * with those records and with the History that was passed in.
 */
#include "runtime/shell/LineReaderInputSource.h"

#include <gtest/gtest.h>

#include <deque>

namespace tolva::shell {
namespace {

using terminal::ReadResult;
using Words = std::vector<std::string>;

class Script : public terminal::LineReader {
 public:
  Script(std::initializer_list<ReadResult> results) : results_(results) {}
  ReadResult readLine(const std::string& prompt) override {
    prompts.push_back(prompt);
    // An exhausted script reports end of input, so a test may ask for one event more than it
    // scripted and see EndShell.
    if (results_.empty()) return {ReadResult::Kind::EndOfInput, {}};
    ReadResult next = results_.front();
    results_.pop_front();
    return next;
  }
  void remember(const std::string& line) override { remembered.push_back(line); }
  Words prompts, remembered;

 private:
  std::deque<ReadResult> results_;
};

ReadResult line(std::string text) { return {ReadResult::Kind::Line, std::move(text)}; }
ReadResult interrupt(std::string text) { return {ReadResult::Kind::Interrupted, std::move(text)}; }

TEST(LineReaderInputSourceTest, ContinuesIncompleteLines) {
  // Two ways to leave a line open: an unclosed quote and a trailing backslash. In the words the
  // line break becomes a blank, while the history keeps the break and the backslash as typed.
  Script reader{line("query api \"Jane"), line("Doe\""), line("a\\"), line("b")};
  terminal::History history;
  int promptCalls = 0;
  LineReaderInputSource input(reader, history, [&] {
    ++promptCalls;
    return std::string("tolva:> ");
  });
  InputEvent first = input.next();
  EXPECT_EQ(first.words, (Words{"query", "api", "Jane Doe"}));
  InputEvent second = input.next();
  EXPECT_EQ(second.words, (Words{"a b"}));
  EXPECT_EQ(input.next().kind, InputEvent::Kind::EndShell);
  EXPECT_EQ(reader.prompts, (Words{"tolva:> ", "> ", "tolva:> ", "> ", "tolva:> "}));
  // Five reads but three calls: continuation reads show "> " without asking the prompt callback.
  EXPECT_EQ(promptCalls, 3);
  EXPECT_EQ(history.entries(), (Words{"query api \"Jane\nDoe\"", "a\\\nb"}));
}

TEST(LineReaderInputSourceTest, InterruptWithTextDropsItAndOnEmptyLineEndsTheShell) {
  Script reader{interrupt("some text"), line("help"), interrupt("")};
  terminal::History history;
  LineReaderInputSource input(reader, history, [] { return std::string("tolva:> "); });
  // Dropped text still yields a Line event, only without words, so the shell loop carries on.
  InputEvent dropped = input.next();
  EXPECT_EQ(dropped.kind, InputEvent::Kind::Line);
  EXPECT_TRUE(dropped.words.empty());
  EXPECT_EQ(input.next().words, (Words{"help"}));
  EXPECT_EQ(input.next().kind, InputEvent::Kind::EndShell);
  EXPECT_EQ(history.entries(), (Words{"help"}));
  EXPECT_EQ(reader.remembered, (Words{"help"}));
}

TEST(LineReaderInputSourceTest, InterruptDuringContinuationDropsTheWholeInput) {
  Script reader{line("echo \"open"), interrupt("")};
  terminal::History history;
  LineReaderInputSource input(reader, history, [] { return std::string("tolva:> "); });
  // The interrupt text is empty here too, but an open first line is pending, so the input is
  // dropped and the shell does not end.
  InputEvent event = input.next();
  EXPECT_EQ(event.kind, InputEvent::Kind::Line);
  EXPECT_TRUE(event.words.empty());
  EXPECT_TRUE(history.entries().empty());
}

}  // namespace
}  // namespace tolva::shell
