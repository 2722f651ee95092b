/*
 * Checks how resolvePlaceholders replaces ${name} and ${name:default} by asking a RawLookup for
 * the raw value of each name. The lookup returns text that may itself hold placeholders, so
 * resolving goes on inside values, names and defaults until plain text, a missing name or a cycle
 * is reached.
 */
#include "runtime/settings/Placeholders.h"

#include <gtest/gtest.h>

#include <map>

#include "runtime/settings/SettingsTestSupport.h"

namespace tolva::settings {
namespace {

// The returned function owns the map, so it stays usable after this call. The transparent
// std::less<> lets find take a string_view without building a string.
RawLookup lookupIn(std::map<std::string, std::string, std::less<>> values) {
  return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

TEST(PlaceholdersTest, ResolvesNamesDefaultsAndNesting) {
  const RawLookup lookup = lookupIn({{"A", "a"},
                                     {"B", "${A}-b"},
                                     {"NAME", "A"},
                                     {"EMPTY", ""},
                                     {"url", "http://h:1"},
                                     {"colon", "x:y"}});
  struct Case {
    std::string text, expected;
  };
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {"${A}", "a"},
      {"<${A}|${B}>", "<a|a-b>"},
      {"${MISSING:dflt}", "dflt"},
      {"${MISSING:}", ""},
      {"${A:dflt}", "a"},
      {"${EMPTY:dflt}", ""},
      {"${MISSING:${A}}", "a"},
      {"${MISSING:${OTHER:${B}}}", "a-b"},
      {"${${NAME}}", "a"},
      {"${MISSING:http://x:2}", "http://x:2"},
      {"${url}", "http://h:1"},
      {"${colon}", "x:y"},
      {"${MISSING:{a}}", "{a}"},
      {"no close ${A", "no close ${A"},
      {"$A {A}", "$A {A}"},
      {"${A}${A}", "aa"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolvePlaceholders(c.text, lookup), c.expected) << c.text;
}

TEST(PlaceholdersTest, UnusedDefaultIsNeverResolved) {
  EXPECT_EQ(resolvePlaceholders("${A:${MISSING}}", lookupIn({{"A", "a"}})), "a");
}

TEST(PlaceholdersTest, UnresolvableNameFails) {
  const RawLookup lookup = lookupIn({{"B", "${C}"}});
  EXPECT_EQ(testing::startupFailureMessage([&] { resolvePlaceholders("x${MISSING}y", lookup); }),
            "Could not resolve placeholder 'MISSING' in value \"x${MISSING}y\"");
  // The name is the inner one that could not be found, but the quoted value is the text passed by
  // the caller, not the entry of B.
  EXPECT_EQ(testing::startupFailureMessage([&] { resolvePlaceholders("${B}", lookup); }),
            "Could not resolve placeholder 'C' in value \"${B}\"");
  EXPECT_THROW(resolvePlaceholders("${B}", lookup), PlaceholderFailure);
}

TEST(PlaceholdersTest, CyclesFail) {
  // D loops only through the default of a missing name, so defaults have to take part in the cycle
  // check too.
  const RawLookup lookup = lookupIn({{"A", "${B}"}, {"B", "x${A}"}, {"S", "${S}"}, {"D", "${MISSING:${D}}"}});
  for (std::string text : {"${A}", "${S}", "${D}"}) {
    std::string message = testing::startupFailureMessage([&] { resolvePlaceholders(text, lookup); });
    EXPECT_EQ(message.rfind("Circular placeholder reference '", 0), 0u) << message;
  }
  // The same name twice side by side is no cycle.
  EXPECT_EQ(resolvePlaceholders("${B2}", lookupIn({{"B2", "${X}${X}"}, {"X", "x"}})), "xx");
}

}  // namespace
}  // namespace tolva::settings
