/*
 * Runs script text through ScriptInputSource and checks the words of each line, the joining of
 * lines that end in a backslash, and the failure on an open quote.
 */
#include "runtime/shell/ScriptInputSource.h"

#include <gtest/gtest.h>

#include <sstream>

#include "runtime/failure/Failure.h"

namespace tolva::shell {
namespace {

using Words = std::vector<std::string>;

// Every line the script gives, as words, until none is left.
std::vector<Words> linesOf(const std::string& script) {
  std::istringstream in(script);
  ScriptInputSource source(in);
  std::vector<Words> lines;
  for (InputEvent event = source.next(); event.kind == InputEvent::Kind::Line; event = source.next()) {
    lines.push_back(event.words);
  }
  return lines;
}

// In the third script blanks, a tab and a carriage return follow the backslash, and the lines
// still join. In the fourth the join falls inside quotes, so its blank becomes part of the word "a
// b". The last command is dropped, not run half-read.
TEST(ScriptInputSourceTest, JoinsContinuedLinesWithOneBlank) {
  struct Case {
    const char* script;
    std::vector<Words> lines;
  } cases[] = {
      {"query api a b\nversion\n", {{"query", "api", "a", "b"}, {"version"}}},
      {"query api \\\na b\n", {{"query", "api", "a", "b"}}},
      {"query api\\  \t\r\n  a \\\nb\r\n", {{"query", "api", "a", "b"}}},
      {"query api 'a\\\nb' c\n", {{"query", "api", "a b", "c"}}},
      {"version\nquery \\\n", {{"version"}}},  // the continuation never comes
  };
  for (const Case& c : cases) EXPECT_EQ(linesOf(c.script), c.lines) << c.script;
}

// Each continued line once took a copy of all the text before it.
TEST(ScriptInputSourceTest, ManyContinuedLinesMakeOneLine) {
  std::string script;
  Words expected{"query", "api"};
  for (int i = 0; i < 40000; ++i) {
    script += "w" + std::to_string(i) + " \\\n";
    expected.push_back("w" + std::to_string(i));
  }
  // The last w line ends in a backslash as well; the extra newline supplies the empty line it
  // joins, without which the command would be dropped.
  script = "query api \\\n" + script + "\n";
  EXPECT_EQ(linesOf(script), std::vector<Words>{expected});
}

TEST(ScriptInputSourceTest, UnclosedQuoteFails) {
  std::istringstream in("query api \"a\n");
  ScriptInputSource source(in);
  try {
    source.next();
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.toString(), "EOFError: Missing closing quote");
  }
}

}  // namespace
}  // namespace tolva::shell
