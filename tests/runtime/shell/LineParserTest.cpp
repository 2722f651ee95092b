/*
 * Checks the two ways of splitting a command line into words, and the joining of program arguments
 * into one line. Interactive splitting can report that a line is unfinished, so that more text may
 * follow; one-shot splitting takes whatever it gets as complete. joinArguments adds quotes that
 * splitOneShot removes again, so the two must agree on quoting. The tables hold one input and its
 * expected result per row.
 */
#include "runtime/shell/LineParser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tolva::shell {
namespace {

using Words = std::vector<std::string>;

struct InteractiveCase {
  std::string line;
  Words words;
  // Empty for a complete line, otherwise the reason why it needs more text. The words are filled
  // in both cases, without the open quote or the last backslash.
  std::optional<std::string> incomplete;
};

class InteractiveSplitTest : public ::testing::TestWithParam<InteractiveCase> {};

TEST_P(InteractiveSplitTest, SplitsIntoWords) {
  const auto& c = GetParam();
  ParsedLine parsed = LineParser::splitInteractive(c.line);
  EXPECT_EQ(parsed.words, c.words) << c.line;
  EXPECT_EQ(parsed.incomplete, c.incomplete) << c.line;
}

// Inside one kind of quote the other kind is an ordinary character, and "" gives an empty word. In
// the last row the backslash takes the line break into the word, so Jane and Doe stay one word and
// the break becomes a blank. Breaks at the edges of a quoted word vanish, as in the row that gives
// just Jane.
INSTANTIATE_TEST_SUITE_P(
    Cases, InteractiveSplitTest,
    ::testing::Values(
        InteractiveCase{"", {}, std::nullopt},
        InteractiveCase{"   ", {}, std::nullopt},
        InteractiveCase{"screen  mx", {"screen", "mx"}, std::nullopt},
        InteractiveCase{"\tquery\tapi ", {"query", "api"}, std::nullopt},
        InteractiveCase{"--searchValue \"Jane Doe\"", {"--searchValue", "Jane Doe"}, std::nullopt},
        InteractiveCase{"--searchValue 'Jane Doe'", {"--searchValue", "Jane Doe"}, std::nullopt},
        InteractiveCase{"a \"\" b", {"a", "", "b"}, std::nullopt},
        InteractiveCase{"\"it's\"", {"it's"}, std::nullopt},
        InteractiveCase{"'say \"hi\"'", {"say \"hi\""}, std::nullopt},
        // A quote opens a section wherever it stands; its closing quote ends the word.
        InteractiveCase{"ab\"c d\"e", {"abc d", "e"}, std::nullopt},
        // The backslash takes the next character literally, inside quotes too.
        InteractiveCase{"C:\\data", {"C:data"}, std::nullopt},
        InteractiveCase{"C:\\\\data", {"C:\\data"}, std::nullopt},
        InteractiveCase{"C:/data", {"C:/data"}, std::nullopt},
        InteractiveCase{"\"C:\\\\My Data\"", {"C:\\My Data"}, std::nullopt},
        InteractiveCase{"\"a\\\"b\"", {"a\"b"}, std::nullopt},
        InteractiveCase{"a\\ b", {"a b"}, std::nullopt},
        InteractiveCase{"\\'x", {"'x"}, std::nullopt},
        // Incomplete lines.
        InteractiveCase{"query \"Jane", {"query", "Jane"}, std::string("Missing closing quote")},
        InteractiveCase{"query 'Jane", {"query", "Jane"}, std::string("Missing closing quote")},
        InteractiveCase{"query Jane\\", {"query", "Jane"}, std::string("Escaped new line")},
        // A continued quoted word: the line break inside it becomes one blank.
        InteractiveCase{"q \"Jane\nDoe\"", {"q", "Jane Doe"}, std::nullopt},
        InteractiveCase{"q \"Jane\n\n\nDoe\"", {"q", "Jane Doe"}, std::nullopt},
        InteractiveCase{"q \"\nJane\n\"", {"q", "Jane"}, std::nullopt},
        InteractiveCase{"q Jane\\\nDoe", {"q", "Jane Doe"}, std::nullopt}));

struct OneShotCase {
  std::string line;
  Words words;
};

class OneShotSplitTest : public ::testing::TestWithParam<OneShotCase> {};

TEST_P(OneShotSplitTest, SplitsIntoWords) {
  EXPECT_EQ(LineParser::splitOneShot(GetParam().line), GetParam().words) << GetParam().line;
}

// The main difference from the interactive rules is a quote in the middle of a word: it is kept,
// yet it still protects blanks up to the next such quote. So "a O'Brien x' b" gives three words,
// the second being "O'Brien x'". A quote at the start of a word is removed, even if it is not
// closed. A backslash at the end is dropped without a report.
INSTANTIATE_TEST_SUITE_P(
    Cases, OneShotSplitTest,
    ::testing::Values(
        OneShotCase{"", {}},
        OneShotCase{"screen mx --directory \"C:/My Data\"", {"screen", "mx", "--directory", "C:/My Data"}},
        OneShotCase{"--searchValue 'Jane Doe'", {"--searchValue", "Jane Doe"}},
        // A quote inside a word is a character of the word, and so is its closing quote.
        OneShotCase{"O'Brien", {"O'Brien"}},
        OneShotCase{"a O'Brien x' b", {"a", "O'Brien x'", "b"}},
        // The unclosed quote takes the rest of the line.
        OneShotCase{"--searchValue O'Brien --x y", {"--searchValue", "O'Brien --x y"}},
        OneShotCase{"\"open to the end", {"open to the end"}},
        OneShotCase{"\"\"", {""}},
        OneShotCase{"C:\\data", {"C:data"}},
        OneShotCase{"C:\\\\data", {"C:\\data"}},
        OneShotCase{"\"C:\\\\My Data\"", {"C:\\My Data"}},
        OneShotCase{"\"a\\\"b\"", {"a\"b"}},
        OneShotCase{"trailing\\", {"trailing"}}));

TEST(LineParserTest, OneShotNeverReportsIncompleteLines) {
  // Lines the interactive rules would continue are accepted whole.
  EXPECT_EQ(LineParser::splitOneShot("help 'quit"), (Words{"help", "quit"}));
}

struct JoinCase {
  Words args;
  std::string line;
};

class JoinArgumentsTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinArgumentsTest, JoinsWithQuotingRule) {
  EXPECT_EQ(LineParser::joinArguments(GetParam().args), GetParam().line);
}

// Quotes are added only to an argument that contains whitespace and is not already enclosed in a
// matching pair. An empty argument adds nothing but its separator, so a, "" and b give two blanks
// in a row. The literals with \x83 and \xa0 are split before the b because b is a hex digit and
// would otherwise be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, JoinArgumentsTest,
    ::testing::Values(
        JoinCase{{}, ""},
        JoinCase{{""}, ""},
        JoinCase{{"help"}, "help"},
        JoinCase{{"screen", "mx", "--directory", "C:/My Data"}, "screen mx --directory \"C:/My Data\""},
        JoinCase{{"a\tb"}, "\"a\tb\""},
        JoinCase{{"a\nb"}, "\"a\nb\""},
        // Already quoted: used unchanged.
        JoinCase{{"'a b'"}, "'a b'"},
        JoinCase{{"\"a b\""}, "\"a b\""},
        JoinCase{{"'"}, "'"},
        // Mismatched quotes do not count as quoted; inner quotes are not escaped.
        JoinCase{{"'a b\""}, "\"'a b\"\""},
        JoinCase{{"say \"hi\""}, "\"say \"hi\"\""},
        JoinCase{{"O'Brien"}, "O'Brien"},
        JoinCase{{"a", "", "b"}, "a  b"},
        // U+2003 EM SPACE is whitespace; U+00A0 NO-BREAK SPACE is not.
        JoinCase{{"a\xe2\x80\x83" "b"}, "\"a\xe2\x80\x83" "b\""},
        JoinCase{{"a\xc2\xa0" "b"}, "a\xc2\xa0" "b"}));

TEST(LineParserTest, JoinedArgumentsSplitBackWithOneShotRules) {
  Words args{"screen", "mx", "--directory", "C:/My Data"};
  // The path with the blank gets quotes when joined and loses them when split. This does not hold
  // for all input: 'a b' with its own quotes is joined unchanged and comes back without them.
  EXPECT_EQ(LineParser::splitOneShot(LineParser::joinArguments(args)), args);
}

TEST(LineParserTest, CleanRemovesOuterBreaksAndJoinsInnerRuns) {
  // The breaks before ab and after cd are dropped, carriage returns included, and the two between
  // them become a single blank. Text made only of breaks ends up empty.
  EXPECT_EQ(LineParser::clean("\n\r\nab\n\ncd\r\n"), "ab cd");
  EXPECT_EQ(LineParser::clean("plain"), "plain");
  EXPECT_EQ(LineParser::clean("\n"), "");
}

}  // namespace
}  // namespace tolva::shell
