/*
 * Checks how OptionBinder assigns the words of a command line to the options of a registration, by
 * name and by position, and which messages it reports. Lines are split with the interactive rules
 * first, so the expected values show splitting and binding together. The registrations come from
 * the shared test header, apart from one built here to pin down arity.
 */
#include "runtime/shell/OptionBinder.h"

#include <gtest/gtest.h>

#include "runtime/shell/LineParser.h"
#include "runtime/shell/TestRegistrations.h"

namespace tolva::shell {
namespace {

using Words = std::vector<std::string>;

BindResult bindLine(const CommandRegistration& registration, const std::string& line) {
  Words words = LineParser::splitInteractive(line).words;
  // Splitting the command name the same way tells the binder how many leading words belong to it:
  // "query api" gives 2, so the option words start at index 2.
  size_t commandWords = LineParser::splitInteractive(registration.command).words.size();
  return OptionBinder::bind(registration, words, commandWords);
}

struct TextCase {
  // What the user would type, command words included.
  std::string line;
  // No value and an empty value are different results: nullopt means nothing was bound, "" means
  // an empty quoted word was.
  std::optional<std::string> searchParam;
  std::optional<std::string> searchValue;
  // Compared as a whole list, so the order counts: unrecognised options come before missing
  // mandatory ones.
  Words messages;
};

class QueryApiBindingTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(QueryApiBindingTest, BindsByNameAndPosition) {
  const auto& c = GetParam();
  BindResult result = bindLine(testing::queryApi(), c.line);
  // Every check prints the input line, since the generated case names do not tell which line
  // failed.
  EXPECT_EQ(result.values.getText("searchParam"), c.searchParam) << c.line;
  EXPECT_EQ(result.values.getText("searchValue"), c.searchValue) << c.line;
  EXPECT_EQ(result.messages, c.messages) << c.line;
  EXPECT_FALSE(result.helpRequested);
}

const std::string kMissingParam = "Missing mandatory option '--searchParam'";
const std::string kMissingValue = "Missing mandatory option '--searchValue'";

// Several words bound to one text option are joined with commas, so an unquoted Jane Doe becomes
// "Jane,Doe" while the quoted form stays one word with a blank. A named option leaves the other
// free for positional words: in "wholename --searchValue Jane" the first word still fills
// searchParam.
INSTANTIATE_TEST_SUITE_P(
    Cases, QueryApiBindingTest,
    ::testing::Values(
        TextCase{"query api", std::nullopt, std::nullopt, {kMissingParam, kMissingValue}},
        TextCase{"query api --searchParam wholename --searchValue Jane Doe", "wholename", "Jane,Doe", {}},
        TextCase{"query api --searchParam wholename --searchValue \"Jane Doe\"", "wholename", "Jane Doe", {}},
        TextCase{"query api --searchParam wholename --searchValue 'Jane Doe'", "wholename", "Jane Doe", {}},
        TextCase{"query api wholename Jane", "wholename", "Jane", {}},
        TextCase{"query api wholename --searchValue Jane", "wholename", "Jane", {}},
        // Values after an option name all belong to it, up to the next option name.
        TextCase{"query api --searchValue Jane wholename", std::nullopt, "Jane,wholename", {kMissingParam}},
        // Leftover positional words are ignored.
        TextCase{"query api a b c", "a", "b", {}},
        TextCase{"query api a", "a", std::nullopt, {kMissingValue}},
        // "-5" and "-" are values; "-x" is an unrecognised option.
        TextCase{"query api --searchParam wholename --searchValue -5", "wholename", "-5", {}},
        TextCase{"query api --searchParam - --searchValue v", "-", "v", {}},
        TextCase{"query api --searchParam wholename --searchValue v -x", "wholename", "v",
                 {"Unrecognised option '-x'"}},
        TextCase{"query api --searchParam wholename --other", "wholename", std::nullopt,
                 {"Unrecognised option '--other'", kMissingValue}},
        // An unrecognised option is no option name: the words around it keep their places.
        TextCase{"query api --x wholename Jane", "wholename", "Jane", {"Unrecognised option '--x'"}},
        TextCase{"query api --searchParam a --x b --searchValue v", "a,b", "v",
                 {"Unrecognised option '--x'"}},
        // An option given by name without a word gets no value.
        TextCase{"query api --searchParam --searchValue v", std::nullopt, "v", {kMissingParam}},
        // An empty quoted word stays a word here; the shell drops it before binding.
        TextCase{"query api --searchParam \"\" --searchValue v", "", "v", {}}));

// Backslashes are halved twice, once by the C++ literal and once by the splitter. The literal
// "C:\\data" is C:\data as typed, and its lone backslash is taken as an escape, leaving "C:data".
// Typing two backslashes keeps one, and forward slashes pass unchanged.
TEST(OptionBinderTest, ScreenMxBindsDirectoryOrDefault) {
  struct Case {
    std::string line;
    std::string directory;
  } cases[] = {
      {"screen mx", "."},
      {"screen mx a b", "a,b"},
      {"screen mx --directory C:\\data", "C:data"},
      {"screen mx --directory C:\\\\data", "C:\\data"},
      {"screen mx --directory C:/data", "C:/data"},
      {"screen mx --directory \"C:/My Data\"", "C:/My Data"},
  };
  for (const auto& c : cases) {
    BindResult result = bindLine(testing::screenMx(), c.line);
    EXPECT_EQ(result.values.getText("directory"), c.directory) << c.line;
    EXPECT_TRUE(result.messages.empty()) << c.line;
  }
}

TEST(OptionBinderTest, OptionGivenByNameWithoutWordGetsNoDefault) {
  BindResult result = bindLine(testing::screenMx(), "screen mx --directory");
  // The default "." applies only when the option is not mentioned at all. Naming it without a word
  // leaves it unbound, and since it is not mandatory there is no message either.
  EXPECT_FALSE(result.values.has("directory"));
  EXPECT_TRUE(result.messages.empty());
}

TEST(OptionBinderTest, ListOptionKeepsElements) {
  BindResult byPosition = bindLine(testing::listing(), "list a b c");
  // This option has the type "String[]", so its words stay separate elements and are not joined
  // with commas as for a text option.
  EXPECT_EQ(byPosition.values.getList("items"), (Words{"a", "b", "c"}));
  BindResult byName = bindLine(testing::listing(), "list -i x y");
  // The value is looked up by the long name even though the line used the short one.
  EXPECT_EQ(byName.values.getList("items"), (Words{"x", "y"}));
}

TEST(OptionBinderTest, HelpOptionIsRecognisedAfterTheCommandWords) {
  // The last line puts --help between positional words, so its place after the command does not
  // matter. Only the flag is checked; messages about the mandatory options are left open.
  for (const std::string line : {"query api --help", "query api -h", "query api a --help b"}) {
    BindResult result = bindLine(testing::queryApi(), line);
    EXPECT_TRUE(result.helpRequested) << line;
  }
}

// Builds a command whose single mandatory option takes exactly one word, by name or by position.
// It has no target, because these tests bind and do not run anything.
CommandRegistration scriptLike() {
  CommandRegistration registration;
  registration.command = "script";
  OptionSpec file;
  file.longNames = {"file"};
  file.position = 0;
  file.arityMin = 1;
  file.arityMax = 1;
  file.mandatory = true;
  file.typeName = "File";
  registration.options = {file};
  return registration;
}

TEST(OptionBinderTest, ArityLimitsNamedAndPositionalWords) {
  // With arityMax 1 the option takes a.txt and stops. The surplus b.txt is ignored without a
  // message, whether the first word came by name or by position.
  BindResult one = bindLine(scriptLike(), "script --file a.txt b.txt");
  EXPECT_EQ(one.values.getText("file"), "a.txt");
  EXPECT_TRUE(one.messages.empty());

  BindResult positional = bindLine(scriptLike(), "script a.txt b.txt");
  EXPECT_EQ(positional.values.getText("file"), "a.txt");

  BindResult none = bindLine(scriptLike(), "script --file");
  // Naming the option without a word breaks two rules, and both are reported, arity first. Leaving
  // the name out, as below, reports only the missing option.
  EXPECT_EQ(none.messages, (Words{"Not enough arguments for option 'file', requires at least '1'",
                                  "Missing mandatory option '--file'"}));

  BindResult missing = bindLine(scriptLike(), "script");
  EXPECT_EQ(missing.messages, (Words{"Missing mandatory option '--file'"}));
}

TEST(OptionBinderTest, MessageTextsCarryTheirInserts) {
  OptionSpec described = testing::textOption("name", 0, true);
  // A description is appended after a comma; without one the message ends at the closing quote.
  described.description = "The name.";
  EXPECT_EQ(OptionBinder::missingOptionMessage(described), "Missing mandatory option '--name', The name.");
  OptionSpec shortOnly;
  // Without a long name the message falls back to the short one, with a single dash.
  shortOnly.shortNames = {"n"};
  EXPECT_EQ(OptionBinder::missingOptionMessage(shortOnly), "Missing mandatory option '-n'");
  EXPECT_EQ(OptionBinder::unrecognisedOptionMessage("--x"), "Unrecognised option '--x'");
  OptionSpec two = testing::textOption("pair", 0);
  two.arityMin = 2;
  // Unlike the missing option message, this one shows the name without dashes.
  EXPECT_EQ(OptionBinder::notEnoughArgumentsMessage(two),
            "Not enough arguments for option 'pair', requires at least '2'");
}

}  // namespace
}  // namespace tolva::shell
