/*
 * Checks how property keys turn into named lists of field expressions, at two levels. The first
 * test feeds single keys to fieldListKeyOf, which decides whether a key belongs to a list and
 * splits it into name and index. The other tests build PropertySources, ordered from highest to
 * lowest precedence, and compare what bindFieldLists makes of them or how it fails. Results are
 * compared as vectors, so the order of the lists counts as well as their content.
 */
#include "agent/config/FieldListBinder.h"

#include <gtest/gtest.h>

#include "runtime/settings/SettingsTestSupport.h"

namespace tolva {

using settings::PropertySource;
using settings::PropertySources;
namespace {

using Lists = std::vector<FieldListMap::Entry>;

TEST(FieldListBinderTest, KeysBelowTheListPrefix) {
  struct Case {
    std::string key;
    // Picks the key form: true for a key that comes from an environment source, false for plain
    // property names.
    bool environment;
    // Empty when the key belongs to no list; the index is then empty as well.
    std::optional<std::string> name;
    std::optional<std::size_t> index;
  };
  // Dotted keys ignore case, dashes and underscores in the prefix but keep the case of the name.
  // Underscore keys give a lower-case name and read a last numeric part as the index:
  // TOLVA_MXCONFIGS_LIST_COUNTRY_CODE_0 is item 0 of country.code. The last row shows that a
  // dotted key in an environment source is still read as dotted, so Bic keeps its capital.
  const std::vector<Case> cases = {
      {"tolva.mx-configs.list.bic", false, "bic", std::nullopt},
      {"tolva.mx-configs.list.bic[3]", false, "bic", 3},
      {"TOLVA.MXCONFIGS.LIST.countryCode", false, "countryCode", std::nullopt},
      {"tolva.mxConfigs.List.WholeName[0]", false, "WholeName", 0},
      {"tolva.mx_configs.list.bic", false, "bic", std::nullopt},
      {"tolva.mx-configs.list[bic]", false, "bic", std::nullopt},
      {"tolva.mx-configs.list[a.b][1]", false, "a.b", 1},
      {"tolva.mx-configs.list.a.b[1]", false, "a.b", 1},
      {"tolva.mx-configs.list.bic[0].x", false, std::nullopt, std::nullopt},
      {"tolva.mx-configs.list.bic[x]", false, std::nullopt, std::nullopt},
      {"tolva.mx-configs.list[0]", false, std::nullopt, std::nullopt},
      {"tolva.mx-configs.list", false, std::nullopt, std::nullopt},
      {"tolva.mx-configs.other.bic", false, std::nullopt, std::nullopt},
      {"tolva.mx-configs.bic", false, std::nullopt, std::nullopt},
      {"tolva.client.apiKey", false, std::nullopt, std::nullopt},
      {"TOLVA_MXCONFIGS_LIST_BIC", true, "bic", std::nullopt},
      {"TOLVA_MXCONFIGS_LIST_BIC_2", true, "bic", 2},
      {"TOLVA_MXCONFIGS_LIST_COUNTRYCODE", true, "countrycode", std::nullopt},
      {"TOLVA_MXCONFIGS_LIST_COUNTRY_CODE_0", true, "country.code", 0},
      {"tolva_mxconfigs_list_Bic", true, "bic", std::nullopt},
      {"TOLVA_MX_CONFIGS_LIST_BIC", true, std::nullopt, std::nullopt},
      {"TOLVA_MXCONFIGS_LIST_BIC_0_X", true, std::nullopt, std::nullopt},
      // Empty parts between underscores are passed over.
      {"TOLVA_MXCONFIGS_LIST_WHOLENAME_0_", true, "wholename", 0},
      {"TOLVA_MXCONFIGS_LIST_WHOLENAME__1", true, "wholename", 1},
      {"TOLVA__MXCONFIGS_LIST_BIC_", true, "bic", std::nullopt},
      {"TOLVA_MXCONFIGS_LIST_COUNTRY__CODE", true, "country.code", std::nullopt},
      {"TOLVA_MXCONFIGS_LIST_BIC_0__X", true, std::nullopt, std::nullopt},
      {"TOLVA_MXCONFIGS_LIST__", true, std::nullopt, std::nullopt},
      {"TOLVA_MXCONFIGS_LIST", true, std::nullopt, std::nullopt},
      {"tolva.mx-configs.list.Bic", true, "Bic", std::nullopt},
  };
  for (const auto& c : cases) {
    auto key = fieldListKeyOf(c.key, c.environment);
    // Stops the test on a mismatch, because the lines below dereference both optionals.
    ASSERT_EQ(key.has_value(), c.name.has_value()) << c.key;
    if (!key) continue;
    EXPECT_EQ(key->name, *c.name) << c.key;
    EXPECT_EQ(key->index, c.index) << c.key;
  }
}

PropertySource source(std::string name, std::vector<PropertySource::Entry> entries, bool environment = false) {
  PropertySource result;
  result.name = std::move(name);
  result.environmentForm = environment;
  result.entries = std::move(entries);
  return result;
}

TEST(FieldListBinderTest, EachListComesWholeFromTheHighestSourceThatGivesIt) {
  PropertySources sources({
      source("args", {{"tolva.mx-configs.list.wholename", "//A/Nm, //B/Nm"}, {"other", "x"}}),
      source("env", {{"TOLVA_MXCONFIGS_LIST_BIC_1", "//E1"}, {"TOLVA_MXCONFIGS_LIST_BIC_0", "//E0"}}, true),
      source("file", {{"tolva.mx-configs.list.bic[0]", "//F0"},
                      {"tolva.mx-configs.list.iban", "//IBAN"},
                      {"tolva.mx-configs.list.wholename[0]", "//F/Nm"},
                      {"tolva.mx-configs.enabled", "true"}}),
      source("built in", {{"tolva.mx-configs.list.wholename[0]", "//*/Nm"},
                          {"tolva.mx-configs.list.countryCode[0]", "//*/Ctry"}}),
  });
  // The text from args is split at the comma with the space dropped, and the lower items for
  // wholename are ignored. For bic, env alone counts: its items 1 and 0 are put in index order and
  // //F0 is not merged in. Lists stand in the order their names are first met going down the
  // sources.
  EXPECT_EQ(bindFieldLists(sources), (Lists{{"wholename", {"//A/Nm", "//B/Nm"}},
                                           {"bic", {"//E0", "//E1"}},
                                           {"iban", {"//IBAN"}},
                                           {"countryCode", {"//*/Ctry"}}}));
}

TEST(FieldListBinderTest, ATextWinsOverItemsInTheSameSourceAndEmptyTextGivesNoExpressions) {
  // The item stands before the text here, yet //I is dropped, so entry order does not decide. The
  // empty text still creates the list none, with zero expressions.
  PropertySources sources({source("file", {{"tolva.mx-configs.list.bic[0]", "//I"},
                                           {"tolva.mx-configs.list.bic", "//T1,//T2"},
                                           {"tolva.mx-configs.list.none", ""}})});
  EXPECT_EQ(bindFieldLists(sources), (Lists{{"bic", {"//T1", "//T2"}}, {"none", {}}}));
}

TEST(FieldListBinderTest, NamesKeepTheirCaseAndDifferentCaseIsAnotherList) {
  // An underscore key yields a lower-case name, so it does not override countryCode from the lower
  // source, and both lists are bound.
  PropertySources sources({
      source("env", {{"TOLVA_MXCONFIGS_LIST_COUNTRYCODE", "//C"}}, true),
      source("built in", {{"tolva.mx-configs.list.countryCode[0]", "//*/Ctry"}}),
  });
  EXPECT_EQ(bindFieldLists(sources), (Lists{{"countrycode", {"//C"}}, {"countryCode", {"//*/Ctry"}}}));
}

TEST(FieldListBinderTest, ExpressionsHavePlaceholdersResolved) {
  // P is not defined, so its default / is used and ${P:/}/BICFI becomes //BICFI; Q is found as an
  // ordinary key of the same source.
  PropertySources sources({source("file", {{"tolva.mx-configs.list.bic", "${P:/}/BICFI, ${Q}"}, {"Q", "//Q"}})});
  EXPECT_EQ(bindFieldLists(sources), (Lists{{"bic", {"//BICFI", "//Q"}}}));
  // Without a default, a name that no source defines makes the binding fail.
  PropertySources missing({source("file", {{"tolva.mx-configs.list.bic[0]", "${NOPE}"}})});
  EXPECT_THROW(bindFieldLists(missing), PlaceholderFailure);
}

// Many short items naming one long value: each fits the limit of one value, all together
// would fill the memory.
TEST(FieldListBinderTest, ItemsTogetherResolvingBeyondTheTotalLimitEndStartUp) {
  std::vector<std::pair<std::string, std::string>> entries = {{"big", std::string(1 << 20, 'x')}};
  // Each item is a few characters long but resolves to 1 MiB, so 1500 of them would need about
  // 1500 MiB.
  for (int i = 0; i < 1500; ++i) entries.emplace_back("tolva.mx-configs.list.bic[" + std::to_string(i) + "]", "${big}");
  PropertySources sources({source("application.yml", entries)});
  EXPECT_EQ(testing::startupFailureMessage([&] { bindFieldLists(sources); }),
            "The field lists take more than 16 MiB once their placeholders are resolved");
  // The first entry is big itself, so 16 entries leave items 0 to 14, without a gap.
  entries.resize(16);  // 15 items of 1 MiB fit
  PropertySources fitting({source("application.yml", entries)});
  EXPECT_EQ(bindFieldLists(fitting).front().second.size(), 15u);
}

TEST(FieldListBinderTest, ItemsWithAGapEndStartUp) {
  // Item 1 is absent, so item 2 is reported by key and source name instead of being moved down.
  PropertySources sources({source("f.properties", {{"tolva.mx-configs.list.bic[0]", "//A"},
                                                   {"tolva.mx-configs.list.bic[2]", "//C"}})});
  EXPECT_EQ(testing::startupFailureMessage([&] { bindFieldLists(sources); }),
            "The elements [tolva.mx-configs.list.bic[2]] of f.properties were left unbound");
}

}  // namespace
}  // namespace tolva
