/*
 * Checks how ${name} and ${name:default} are replaced in a text, with the raw values coming from a
 * lookup function. Values, names and defaults may hold placeholders themselves, so resolving
 * recurses; the later tests check that cycles, long results and deep nesting end in a start-up
 * failure, and that repeated names do not multiply the work.
 */
#include "runtime/settings/Placeholders.h"

#include <gtest/gtest.h>

#include <map>

#include "runtime/settings/SettingsTestSupport.h"

namespace tolva::settings {
namespace {

// The returned function owns its map, so it may outlive the caller's argument. It gives nullopt
// for an unknown name and an empty string for an empty value, a difference that the defaults
// depend on.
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
  // B is found, but its value needs C. The message names C, the part that is missing, and quotes
  // the text that resolving began with.
  EXPECT_EQ(testing::startupFailureMessage([&] { resolvePlaceholders("${B}", lookup); }),
            "Could not resolve placeholder 'C' in value \"${B}\"");
  EXPECT_THROW(resolvePlaceholders("${B}", lookup), PlaceholderFailure);
}

TEST(PlaceholdersTest, CyclesFail) {
  // D reaches itself only through a default: MISSING is unknown, so ${D} is resolved while D is
  // still in progress.
  const RawLookup lookup = lookupIn({{"A", "${B}"}, {"B", "x${A}"}, {"S", "${S}"}, {"D", "${MISSING:${D}}"}});
  for (std::string text : {"${A}", "${S}", "${D}"}) {
    std::string message = testing::startupFailureMessage([&] { resolvePlaceholders(text, lookup); });
    EXPECT_EQ(message.rfind("Circular placeholder reference '", 0), 0u) << message;
  }
  // The same name twice side by side is no cycle.
  EXPECT_EQ(resolvePlaceholders("${B2}", lookupIn({{"B2", "${X}${X}"}, {"X", "x"}})), "xx");
}

// a0=lol, aN=${aN-1}${aN-1}: the value doubles with each name.
std::map<std::string, std::string, std::less<>> doublingChain(int last) {
  std::map<std::string, std::string, std::less<>> values{{"a0", "lol"}};
  for (int n = 1; n <= last; ++n) {
    const std::string previous = "${a" + std::to_string(n - 1) + "}";
    values["a" + std::to_string(n)] = previous + previous;
  }
  return values;
}

TEST(PlaceholdersTest, EachNameIsLookedUpOnce) {
  std::map<std::string, int> lookups;
  // Every name stands twice in the next value, so without keeping results a0 would be looked up
  // 2^17 times. The 18 names a0 to a17 must each be looked up once.
  const auto values = doublingChain(17);
  const RawLookup counting = [&](std::string_view name) -> std::optional<std::string> {
    ++lookups[std::string(name)];
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
  const std::string value = resolvePlaceholders("${a17}", counting);
  EXPECT_EQ(value.size(), 3u << 17);
  EXPECT_EQ(value.substr(0, 9), "lollollol");
  EXPECT_EQ(lookups.size(), 18u);
  for (const auto& [name, count] : lookups) EXPECT_EQ(count, 1) << name;
}

TEST(PlaceholdersTest, ValueLongerThanTheLimitFailsNamingTheSetting) {
  const std::string limit = std::to_string(kMaxResolvedLength);
  auto tooLong = [&](const std::string& name) {
    return "The value of '" + name + "' is longer than " + limit + " characters once its placeholders are resolved";
  };
  // 3 * 2^18 characters fit, 3 * 2^19 do not: the first name past the limit is named.
  const RawLookup chain = lookupIn(doublingChain(24));
  // Here 3 * 2^18 is 786432 characters and the next step would be 1572864. The failures below name
  // a19 even when a24 is asked for and a setting name is given, because a19 is the value that
  // first passes the limit.
  EXPECT_EQ(resolvePlaceholders("${a18}", chain).size(), 3u << 18);
  for (const std::string text : {"${a19}", "${a24}", "x${a23}"}) {
    EXPECT_EQ(testing::startupFailureMessage([&] { resolvePlaceholders(text, chain, "tolva.mx-configs.list.x"); }),
              tooLong("a19"))
        << text;
    EXPECT_THROW(resolvePlaceholders(text, chain), PlaceholderFailure) << text;
  }
  // Parts that each fit but together do not: the setting itself, or the text when it is none.
  const RawLookup half = lookupIn({{"H", std::string(kMaxResolvedLength / 2, 'h')}});
  // Two halves reach the limit exactly and are accepted; a single further character is too much.
  EXPECT_EQ(resolvePlaceholders("${H}${H}", half).size(), kMaxResolvedLength);
  EXPECT_EQ(testing::startupFailureMessage([&] { resolvePlaceholders("${H}${H}!", half, "tolva.client.apiKey"); }),
            tooLong("tolva.client.apiKey"));
  EXPECT_EQ(testing::startupFailureMessage([&] { resolvePlaceholders("${H}${H}${H}", half); }),
            "The value \"${H}${H}${H}\" is longer than " + limit + " characters once its placeholders are resolved");
  // A long text without placeholders is no resolved value.
  const std::string plain(kMaxResolvedLength + 1, 'p');
  EXPECT_EQ(resolvePlaceholders(plain, half), plain);
}

TEST(PlaceholdersTest, NestingDeeperThanTheLimitFailsInsteadOfExhaustingTheStack) {
  // a0=lol, aN=${aN-1}: "${aN}" nests N + 2 levels, the text and the values of aN down to a0.
  std::map<std::string, std::string, std::less<>> values{{"a0", "lol"}};
  for (std::size_t n = 1; n < 50000; ++n) values["a" + std::to_string(n)] = "${a" + std::to_string(n - 1) + "}";
  const RawLookup chain = lookupIn(values);
  // By that count this name nests exactly kMaxPlaceholderDepth levels, the deepest that resolves;
  // the name after it, used in tooDeep, is one level too many.
  const std::string deepest = "a" + std::to_string(kMaxPlaceholderDepth - 2);
  EXPECT_EQ(resolvePlaceholders("${" + deepest + "}", chain), "lol");
  const std::string levels = std::to_string(kMaxPlaceholderDepth);
  // No setting name is passed here, so the message gives the outermost name in the text, not the
  // one where the limit was met. When a name such as k is passed, that is given instead.
  EXPECT_EQ(testing::startupFailureMessage([&] { resolvePlaceholders("x${a49999}", chain); }),
            "Placeholders nest deeper than " + levels + " levels in the value of 'a49999'");
  const std::string tooDeep = "${a" + std::to_string(kMaxPlaceholderDepth - 1) + "}";
  EXPECT_EQ(testing::startupFailureMessage([&] { resolvePlaceholders(tooDeep, chain, "k"); }),
            "Placeholders nest deeper than " + levels + " levels in the value of 'k'");
  // Names nest as deep as values do.
  std::string nestedNames = "lol";
  // These placeholders stand inside the names of others, so the limit is met before any name is
  // complete. With neither a setting nor a name to give, the message quotes the text.
  for (std::size_t n = 0; n < 2 * kMaxPlaceholderDepth; ++n) nestedNames = "${" + nestedNames + ":x}";
  // A long value is quoted by its beginning only.
  EXPECT_EQ(testing::startupFailureMessage([&] { resolvePlaceholders(nestedNames, chain); }),
            "Placeholders nest deeper than " + levels + " levels in the value \"" + nestedNames.substr(0, 256) +
                "...\"");
  // Each level scans the text it holds: deep defaults around a long name stay cheap, and the
  // failure does not quote the whole name.
  std::string wrapped;
  for (std::size_t n = 0; n < 2 * kMaxPlaceholderDepth; ++n) wrapped += "${u:";
  // The name is 8 MiB long and lies under twice the allowed levels, so copying or scanning it anew
  // at each level would multiply that size by the depth.
  wrapped += std::string(8 << 20, 'n') + std::string(2 * kMaxPlaceholderDepth, '}');
  const std::string failure = testing::startupFailureMessage([&] { resolvePlaceholders(wrapped, chain, "k"); });
  EXPECT_EQ(failure, "Placeholders nest deeper than " + levels + " levels in the value of 'k'");
}

TEST(PlaceholdersTest, AnUnresolvableLongNameIsQuotedByItsBeginning) {
  const std::map<std::string, std::string, std::less<>> none;
  const std::string name(1000, 'n');
  // The name and the value are each cut to 256 characters. The value starts with ${, which takes
  // two of them and leaves room for 254 characters of the name.
  EXPECT_EQ(testing::startupFailureMessage([&] { resolvePlaceholders("${" + name + "}", lookupIn(none)); }),
            "Could not resolve placeholder '" + name.substr(0, 256) + "...' in value \"${" + name.substr(0, 254) +
                "...\"");
}

}  // namespace
}  // namespace tolva::settings
