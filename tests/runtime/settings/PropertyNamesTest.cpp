/*
 * Checks the name rules that let differently spelled keys meet: two functions reduce a key or an
 * environment name to one canonical form, isDottedKey tells which keys may be matched that way,
 * and splitCommaList cuts list values.
 */
#include "runtime/settings/PropertyNames.h"

#include <gtest/gtest.h>

namespace tolva::settings {
namespace {

TEST(PropertyNamesTest, CanonicalNameIgnoresCaseDashesAndSeparatorForms) {
  struct Case {
    std::string key, expected;
  };
  const std::vector<Case> cases = {
      {"tolva.client.apiKey", "tolva.client.apikey"},
      {"tolva.client.api-key", "tolva.client.apikey"},
      {"TOLVA.Client.API_KEY", "tolva.client.apikey"},
      {"tolva.mx-configs.list.bic[0]", "tolva.mxconfigs.list.bic.0"},
      {"tolva.mxConfigs.list.bic.0", "tolva.mxconfigs.list.bic.0"},
      {"a..b", "a.b"},
      {"", ""},
  };
  // Dashes and underscores vanish, while brackets become a dot, so bic[0] and bic.0 are the same
  // name. Empty elements are dropped.
  for (const auto& c : cases) EXPECT_EQ(canonicalName(c.key), c.expected) << c.key;
}

TEST(PropertyNamesTest, EnvironmentNamesUseUnderscoresForDots) {
  EXPECT_EQ(canonicalEnvironmentName("TOLVA_CLIENT_APIKEY"), "tolva.client.apikey");
  EXPECT_EQ(canonicalEnvironmentName("SPRING_SHELL_HISTORY_ENABLED"), "spring.shell.history.enabled");
  EXPECT_EQ(canonicalEnvironmentName("TOLVA_MXCONFIGS_LIST_BIC_0"), "tolva.mxconfigs.list.bic.0");
  // The underscore in API_KEY becomes a dot, giving api.key, which is not apikey.
  EXPECT_NE(canonicalEnvironmentName("TOLVA_CLIENT_API_KEY"), canonicalName("tolva.client.apiKey"));
}

TEST(PropertyNamesTest, OnlyDottedKeysAreMatchedRelaxed) {
  EXPECT_TRUE(isDottedKey("tolva.client.apiKey"));
  EXPECT_TRUE(isDottedKey("debug"));
  EXPECT_TRUE(isDottedKey("my-key"));
  EXPECT_FALSE(isDottedKey("TOLVA_API_KEY"));
  // A capital inside a key is allowed, as in apiKey, but Path is not treated as a dotted key.
  EXPECT_FALSE(isDottedKey("Path"));
  EXPECT_FALSE(isDottedKey(""));
}

TEST(PropertyNamesTest, CommaListsAreSplitAndTrimmed) {
  using List = std::vector<std::string>;
  EXPECT_EQ(splitCommaList(""), List{});
  EXPECT_EQ(splitCommaList(" a "), List{"a"});
  EXPECT_EQ(splitCommaList("//a, //b ,\t//c"), (List{"//a", "//b", "//c"}));
  // Empty parts are kept, even after the last comma. Only a wholly empty text gives no parts at
  // all.
  EXPECT_EQ(splitCommaList("a,,b,"), (List{"a", "", "b", ""}));
}

}  // namespace
}  // namespace tolva::settings
