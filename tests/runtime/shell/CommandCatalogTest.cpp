/*
 * Checks how the catalog finds a command for a typed line. longestMatch compares the start of the
 * line with command names and aliases, while find needs the exact name. Both take the run mode,
 * which hides interactive-only commands from one-shot runs.
 */
#include "runtime/shell/CommandCatalog.h"

#include <gtest/gtest.h>

#include "runtime/shell/TestRegistrations.h"

namespace tolva::shell {
namespace {

CommandCatalog catalogWithCommands() {
  CommandCatalog catalog;
  catalog.add(testing::screenMx());
  catalog.add(testing::queryApi());
  // Having screen beside screen mx gives longestMatch a shorter command to fall back on.
  CommandRegistration screen;
  screen.command = "screen";
  catalog.add(screen);
  CommandRegistration quit;
  quit.command = "quit";
  quit.aliases = {"exit"};
  quit.interactionMode = InteractionMode::InteractiveOnly;
  catalog.add(quit);
  return catalog;
}

TEST(CommandCatalogTest, LongestMatchWins) {
  CommandCatalog catalog = catalogWithCommands();
  struct Case {
    std::string line;
    std::string match;
  } cases[] = {
      {"screen mx", "screen mx"},
      {"screen mx --directory x", "screen mx"},
      {"screen mxy", "screen"},
      {"screen", "screen"},
      {"query api a b", "query api"},
      {"query", ""},
      {"query apix", ""},
      {"SCREEN MX", ""},
      {"exit", "exit"},
  };
  // A match must end at a word boundary: "screen mxy" falls back to screen, and "query apix" finds
  // nothing, as query alone is no command. Case counts too. Without a match, the text is empty and
  // the registration null.
  for (const auto& c : cases) {
    CommandMatch match = catalog.longestMatch(c.line, RunMode::Interactive);
    EXPECT_EQ(match.commandText, c.match) << c.line;
    EXPECT_EQ(match.registration != nullptr, !c.match.empty()) << c.line;
  }
}

TEST(CommandCatalogTest, InteractiveOnlyCommandsAreAbsentInOneShotRuns) {
  CommandCatalog catalog = catalogWithCommands();
  EXPECT_NE(catalog.find("exit", RunMode::Interactive), nullptr);
  EXPECT_EQ(catalog.find("exit", RunMode::NonInteractive), nullptr);
  EXPECT_EQ(catalog.find("quit", RunMode::NonInteractive), nullptr);
  EXPECT_EQ(catalog.longestMatch("quit", RunMode::NonInteractive).registration, nullptr);
  // Four registrations, since the alias exit does not count separately; a one-shot run loses quit.
  EXPECT_EQ(catalog.registrations(RunMode::Interactive).size(), 4u);
  EXPECT_EQ(catalog.registrations(RunMode::NonInteractive).size(), 3u);
  // Name and alias lead to the same registration object, not to two equal ones.
  EXPECT_EQ(catalog.find("exit", RunMode::Interactive), catalog.find("quit", RunMode::Interactive));
}

TEST(CommandCatalogTest, FindIsExact) {
  CommandCatalog catalog = catalogWithCommands();
  EXPECT_EQ(catalog.find("query", RunMode::Interactive), nullptr);
  EXPECT_EQ(catalog.find("QUERY API", RunMode::Interactive), nullptr);
  ASSERT_NE(catalog.find("query api", RunMode::Interactive), nullptr);
  EXPECT_EQ(catalog.find("query api", RunMode::Interactive)->command, "query api");
}

}  // namespace
}  // namespace tolva::shell
