/*
 * Loads settings from temporary directories, argument lists and environment pairs, then compares
 * single values and field lists with the expected ones. Loading goes through Settings::load, so
 * what is checked is the merged result of arguments, JSON, environment, files and the built-in
 * document, not the work of one reader. Field lists are seen in two orders: as bound from the
 * sources, and as the list in MxConfig iterates once they are put into it. The two can differ, so
 * a test has to use the helper whose order it is about.
 */
#include "runtime/settings/Settings.h"

#include <gmock/gmock.h>
#include <functional>
#include <gtest/gtest.h>

#include "agent/config/FieldListBinder.h"
#include "agent/config/MxConfig.h"
#include "runtime/settings/SettingsTestSupport.h"

namespace tolva {
namespace {

using testing::Environment;
using testing::loadIn;
using testing::TempDir;
using ::testing::ElementsAre;
using Lists = std::vector<FieldListMap::Entry>;

// The field lists as the program binds them, in first-met order.
Lists fieldLists(const Settings& settings) { return bindFieldLists(settings.sources()); }

// The field lists as the screening visits them.
Lists visited(const Settings& settings) {
  // The map decides the order here, not the order of insertion: an and af from the arguments are
  // bound ahead of the built-in wholename in a test below, yet wholename is visited before them.
  MxConfig config;
  config.getList().putAll(fieldLists(settings));
  return Lists(config.getList().begin(), config.getList().end());
}

TEST(SettingsTest, BuiltInDocumentAloneGivesTheBuiltInSettings) {
  TempDir dir;
  Settings s = loadIn(dir);
  EXPECT_EQ(s.get("spring.main.web-application-type"), "none");
  // get returns text, and a plain off in YAML is read as the text false. Start-up accepts that
  // word for the banner mode and the root level, or this load would throw.
  EXPECT_EQ(s.get("spring.main.banner-mode"), "false");
  EXPECT_EQ(s.get("logging.level.root"), "false");
  // The default passed is the opposite of the expected value, so the check fails if the key is
  // missing from the built-in document.
  EXPECT_FALSE(s.getBool("spring.shell.history.enabled", true));
  EXPECT_TRUE(s.getBool("spring.shell.interactive.enabled", false));
  EXPECT_EQ(s.apiKey(), std::nullopt);
  EXPECT_EQ(visited(s), (Lists{{"wholename", {"//*/Nm"}}, {"countryCode", {"//*/Ctry"}}}));
}

TEST(SettingsTest, ApiKeyComesFromTolvaApiKeyByExactlyThatName) {
  TempDir dir;
  EXPECT_EQ(loadIn(dir, {}, {{"TOLVA_API_KEY", "k-123"}}).apiKey(), "k-123");
  EXPECT_EQ(loadIn(dir, {}, {{"tolva_api_key", "k-123"}}).apiKey(), std::nullopt);
  EXPECT_EQ(loadIn(dir, {}, {{"TOLVA_API_KEY", ""}}).apiKey(), "");
  dir.write("application.properties", "TOLVA_API_KEY=from-file\n");
  EXPECT_EQ(loadIn(dir).apiKey(), "from-file");
  // With both set, the environment wins over the file, the same rank these two have for ordinary
  // keys.
  EXPECT_EQ(loadIn(dir, {}, {{"TOLVA_API_KEY", "env"}}).apiKey(), "env");
}

TEST(SettingsTest, AnOutsideSettingOfTheKeyItselfReplacesThePlaceholder) {
  struct Case {
    std::vector<std::string> args;
    Environment environment;
    std::string fileName, fileText;
    std::optional<std::string> expected;
  };
  // The rows set the key itself, which hides the built-in reference to TOLVA_API_KEY; row one sets
  // both variables and must give direct. Row six takes the default after the colon. Row seven has
  // no default, and apiKey answers nullopt where get would throw. The last value refers to itself
  // and must also end as nullopt instead of being resolved for ever.
  const std::vector<Case> cases = {
      {{}, {{"TOLVA_CLIENT_APIKEY", "direct"}, {"TOLVA_API_KEY", "indirect"}}, "", "", "direct"},
      {{}, {{"tolva.client.apiKey", "as-is"}}, "", "", "as-is"},
      {{"--tolva.client.apiKey=arg"}, {{"TOLVA_API_KEY", "indirect"}}, "", "", "arg"},
      {{}, {{"SPRING_APPLICATION_JSON", R"({"tolva":{"client":{"apiKey":"json"}}})"}}, "", "", "json"},
      {{}, {}, "application.yml", "tolva:\n  client:\n    apiKey: file\n", "file"},
      {{}, {}, "application.properties", "tolva.client.apiKey=${OTHER:fallback}\n", "fallback"},
      {{}, {}, "application.properties", "tolva.client.apiKey=${OTHER}\n", std::nullopt},
      {{}, {{"TOLVA_CLIENT_APIKEY", "${TOLVA_CLIENT_APIKEY}"}}, "", "", std::nullopt},
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (!c.fileName.empty()) dir.write(c.fileName, c.fileText);
    EXPECT_EQ(loadIn(dir, c.args, c.environment).apiKey(), c.expected) << c.fileText;
  }
}

TEST(SettingsTest, ArgumentWithAnEmptyNameEndsStartUp) {
  TempDir dir;
  // The name is what stands between the two dashes and the first equals sign, so "--=a=b" has an
  // empty name as well, whatever follows. The message quotes the argument whole.
  for (std::string arg : {"--", "--=x", "--=", "--=a=b"}) {
    try {
      loadIn(dir, {"screen", arg});
      ADD_FAILURE() << arg;
    } catch (const StartupFailure& failure) {
      EXPECT_EQ(failure.message(), "Invalid argument syntax: " + arg);
      EXPECT_EQ(failure.exitStatus(), 1);
    }
  }
}

TEST(SettingsTest, ArgumentsSetSettings) {
  TempDir dir;
  Settings s = loadIn(dir, {"screen", "mx", "--a=1", "--b", "--c=x=y", "-d=2", "--a=3"});
  // A repeated option does not overwrite: 1 and 3 are joined with a comma.
  EXPECT_EQ(s.get("a"), "1,3");
  EXPECT_EQ(s.get("b"), "");
  // The first equals sign alone separates name from value, so the second stays in the value.
  EXPECT_EQ(s.get("c"), "x=y");
  // One dash does not make an option, so -d=2 sets nothing, neither as d nor as -d.
  EXPECT_EQ(s.get("d"), std::nullopt);
  EXPECT_EQ(s.get("-d"), std::nullopt);
}

TEST(SettingsTest, FileInWorkingDirectoryAddsBicVisitedFirst) {
  TempDir dir;
  dir.write("application.yml", "tolva:\n  mx-configs:\n    list:\n      bic:\n        - //BICFI\n");
  EXPECT_EQ(visited(loadIn(dir)),
            (Lists{{"bic", {"//BICFI"}}, {"wholename", {"//*/Nm"}}, {"countryCode", {"//*/Ctry"}}}));
}

TEST(SettingsTest, NameFallsIntoBucketZeroAndIsVisitedFirst) {
  TempDir dir;
  dir.write("application.yml", "tolva.mx-configs.list.name: //Name\n");
  EXPECT_EQ(visited(loadIn(dir)),
            (Lists{{"name", {"//Name"}}, {"wholename", {"//*/Nm"}}, {"countryCode", {"//*/Ctry"}}}));
}

TEST(SettingsTest, PropertiesInConfigWithTwoCommaSeparatedExpressionsReplaceWholename) {
  TempDir dir;
  dir.write("config/application.properties", "tolva.mx-configs.list.wholename = //Dbtr/Nm ,  //Cdtr/Nm \n");
  EXPECT_EQ(visited(loadIn(dir)),
            (Lists{{"wholename", {"//Dbtr/Nm", "//Cdtr/Nm"}}, {"countryCode", {"//*/Ctry"}}}));
}

TEST(SettingsTest, BadBooleanEndsStartUp) {
  TempDir dir;
  dir.write("application.properties", "spring.shell.history.enabled=maybe\n");
  // Loading itself throws, with no getBool call, because this key is converted during start-up.
  EXPECT_THROW(loadIn(dir), StartupFailure);
}

}  // namespace
}  // namespace tolva

namespace tolva {
namespace {

// One source setting key "k" (and a field list "probe") to a value naming the source.
struct Layer {
  std::string name;
  // Adds to the inputs without clearing them, so two layers can be applied to the same directory,
  // arguments and environment.
  std::function<void(const TempDir&, std::vector<std::string>&, Environment&)> set;
};

// The order is the expected ranking, highest first, and the test compares neighbours only, so a
// new layer must be inserted exactly at its rank. The vector is static because the caller keeps a
// reference to it.
const std::vector<Layer>& layersHighestFirst() {
  static const std::vector<Layer> layers = {
      {"args", [](const TempDir&, auto& args, auto&) {
         args.push_back("--k=args");
         args.push_back("--tolva.mx-configs.list.probe=//args");
       }},
      {"json", [](const TempDir&, auto&, auto& env) {
         // The list is an array here and a single value in the other layers; both must bind to a
         // list of one element.
         env.push_back({"SPRING_APPLICATION_JSON", R"({"k":"json","tolva":{"mx-configs":{"list":{"probe":["//json"]}}}})"});
       }},
      {"env", [](const TempDir&, auto&, auto& env) {
         env.push_back({"K", "env"});
         // An environment name leaves out the dash of the key: MXCONFIGS stands for mx-configs.
         env.push_back({"TOLVA_MXCONFIGS_LIST_PROBE", "//env"});
       }},
      {"profile file", [](const TempDir& dir, auto&, auto&) {
         // No layer names a profile, so this file is read because the default profile applies. It
         // lies in the working directory but outranks even the files below config.
         dir.write("application-default.yml", "k: profile file\ntolva.mx-configs.list.probe: //profile file\n");
       }},
      {"config sub-directory", [](const TempDir& dir, auto&, auto&) {
         dir.write("config/z/application.properties", "k=config sub-directory\ntolva.mx-configs.list.probe=//config sub-directory\n");
       }},
      {"config", [](const TempDir& dir, auto&, auto&) {
         dir.write("config/application.yaml", "k: config\ntolva.mx-configs.list.probe: //config\n");
       }},
      {"working directory", [](const TempDir& dir, auto&, auto&) {
         dir.write("application.properties", "k=working directory\ntolva.mx-configs.list.probe=//working directory\n");
       }},
  };
  return layers;
}

TEST(SettingsPrecedenceTest, EachSourceHidesTheOneBelowIt) {
  const auto& layers = layersHighestFirst();
  // Stops one short of the end because each round also uses layer i + 1: seven layers make six
  // pairs. That a source hides those further down follows from the chain of pairs.
  for (std::size_t i = 0; i + 1 < layers.size(); ++i) {
    TempDir dir;
    std::vector<std::string> args;
    Environment env;
    layers[i].set(dir, args, env);
    layers[i + 1].set(dir, args, env);
    Settings s = loadIn(dir, args, env);
    EXPECT_EQ(s.get("k"), layers[i].name) << "over " << layers[i + 1].name;
    // Has to be an ASSERT, since the next check indexes element 0 and must not run on an empty
    // list.
    ASSERT_NE(fieldLists(s).empty(), true);
    EXPECT_EQ(fieldLists(s)[0], (FieldListMap::Entry{"probe", {"//" + layers[i].name}})) << "over " << layers[i + 1].name;
    // Alone, the lower source shows through.
    TempDir lowerOnly;
    std::vector<std::string> lowerArgs;
    Environment lowerEnv;
    // Loading the lower layer by itself proves that its input is really read. Otherwise the checks
    // above would also pass if that source were ignored altogether.
    layers[i + 1].set(lowerOnly, lowerArgs, lowerEnv);
    EXPECT_EQ(loadIn(lowerOnly, lowerArgs, lowerEnv).get("k"), layers[i + 1].name);
  }
}

TEST(SettingsPrecedenceTest, FilesHideTheBuiltInDocument) {
  TempDir dir;
  dir.write("application.yml", "spring.shell.history.enabled: on\ntolva.mx-configs.list.countryCode: //Ctry\n");
  Settings s = loadIn(dir);
  EXPECT_TRUE(s.getBool("spring.shell.history.enabled", false));
  // Setting only countryCode leaves wholename as it is.
  EXPECT_EQ(visited(s), (Lists{{"wholename", {"//*/Nm"}}, {"countryCode", {"//Ctry"}}}));
}

TEST(SettingsTest, EnvironmentVariablesMatchTheKeyRelaxed) {
  TempDir dir;
  struct Case {
    std::string name;
    bool matches;
  };
  // Dots in the key may appear as underscores or stay dots, and letter case does not count.
  // HISTORYENABLED lacks the underscore for the dot between history and enabled, and dashes do not
  // stand for dots, so those two variables match nothing and the built-in false shows through.
  const std::vector<Case> cases = {
      {"SPRING_SHELL_HISTORY_ENABLED", true},  {"spring.shell.history.enabled", true},
      {"spring_shell_history_enabled", true},  {"SPRING_SHELL_HISTORYENABLED", false},
      {"SPRING-SHELL-HISTORY-ENABLED", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(loadIn(dir, {}, {{c.name, "true"}}).getBool("spring.shell.history.enabled", false), c.matches) << c.name;
  }
  EXPECT_EQ(loadIn(dir, {}, {{"TOLVA_MXCONFIGS_ENABLED", "x"}}).get("tolva.mx-configs.enabled"), "x");
  // The same variable answers for the camel-case spelling, since mx-configs and mxConfigs are
  // equal once dashes and case are disregarded.
  EXPECT_EQ(loadIn(dir, {}, {{"TOLVA_MXCONFIGS_ENABLED", "x"}}).get("tolva.mxConfigs.enabled"), "x");
}

TEST(SettingsTest, FileKeysMatchRelaxedButLiteralNamesExactly) {
  TempDir dir;
  dir.write("application.properties", "Spring.Shell.History.Enabled=yes\nmy_literal=1\n");
  Settings s = loadIn(dir);
  // The dotted key is found although the file capitalises it, whereas my_literal is not found when
  // asked for in capitals.
  EXPECT_TRUE(s.getBool("spring.shell.history.enabled", false));
  EXPECT_EQ(s.get("my_literal"), "1");
  EXPECT_EQ(s.get("MY_LITERAL"), std::nullopt);
}

TEST(SettingsTest, GetBoolReadsTheUsualWords) {
  TempDir dir;
  struct Case {
    std::string value;
    bool expected;
  };
  // Letter case and surrounding blanks make no difference: OFF and " true " both convert.
  const std::vector<Case> cases = {{"true", true}, {"TRUE", true}, {"on", true},    {"Yes", true},  {"1", true},
                                   {"false", false}, {"off", false}, {"OFF", false}, {"no", false}, {"0", false},
                                   {" true ", true}};
  for (const auto& c : cases) {
    // Passing the opposite as default exposes a word that is not recognised and quietly falls
    // back.
    EXPECT_EQ(loadIn(dir, {"--x=" + c.value}).getBool("x", !c.expected), c.expected) << c.value;
  }
  EXPECT_TRUE(loadIn(dir, {"--x="}).getBool("x", true));
  EXPECT_FALSE(loadIn(dir).getBool("absent", false));
  EXPECT_EQ(testing::startupFailureMessage([&] { loadIn(dir, {"--x=maybe"}).getBool("x", false); }),
            "Invalid boolean value 'maybe' for setting 'x'");
}

TEST(SettingsTest, FalseAndTheWordOffReadAlike) {
  for (std::string yaml : {"flag: off\n", "flag: 'off'\n", "flag: false\n", "flag: \"OFF\"\n"}) {
    TempDir dir;
    // substr(6) cuts off the six characters of "flag: ", so the same word is also given to the
    // banner mode, where loading must accept it. Plain off arrives as false and quoted 'off' as
    // off, and getBool takes both as false.
    dir.write("application.yml", yaml + "spring.main.banner-mode: " + yaml.substr(6));
    Settings s = loadIn(dir);
    EXPECT_FALSE(s.getBool("flag", true)) << yaml;
  }
}

TEST(SettingsTest, AWorkingDirectoryThatDoesNotExistLeavesTheBuiltInDocument) {
  // The path is passed directly because TempDir would create the directory.
  Settings s = Settings::load(SettingsInput{{}, {}, "/nonexistent/tolva/settings/test"});
  EXPECT_EQ(s.get("spring.main.web-application-type"), "none");
  EXPECT_EQ(fieldLists(s), (Lists{{"wholename", {"//*/Nm"}}, {"countryCode", {"//*/Ctry"}}}));
}

TEST(SettingsTest, SettingsStartUpReadsMustConvert) {
  TempDir dir;
  struct Case {
    std::string arg;
    bool fails;
  };
  // These keys are converted while loading, so a bad value fails without any get. Names are
  // matched regardless of case, as CONSOLE and REACTIVE show, and false passes as a banner mode
  // although the message lists off, console and log. A placeholder that cannot be resolved fails
  // here too, because the key is read.
  const std::vector<Case> cases = {
      {"--spring.shell.history.enabled=maybe", true},   {"--spring.shell.interactive.enabled=2", true},
      {"--spring.main.banner-mode=loud", true},         {"--spring.main.banner-mode=CONSOLE", false},
      {"--spring.main.banner-mode=false", false},       {"--spring.main.web-application-type=web", true},
      {"--spring.main.web-application-type=REACTIVE", false}, {"--logging.level.root=verbose", true},
      {"--logging.level.root=WARN", false},             {"--spring.shell.history.enabled=${UNSET}", true},
  };
  for (const auto& c : cases) {
    if (c.fails) {
      EXPECT_THROW(loadIn(dir, {c.arg}), StartupFailure) << c.arg;
    } else {
      EXPECT_NO_THROW(loadIn(dir, {c.arg})) << c.arg;
    }
  }
  EXPECT_EQ(testing::startupFailureMessage([&] { loadIn(dir, {"--spring.main.banner-mode=loud"}); }),
            "Invalid value 'loud' for setting 'spring.main.banner-mode' (expected one of: off, console, log)");
}

TEST(SettingsTest, PlaceholdersResolveAgainstAllSources) {
  TempDir dir;
  // B comes from an argument and C from the environment. As C is set, its default c is not used
  // and a becomes b-env.
  dir.write("application.yml", "a: \"${B}-${C:c}\"\nd: ${MISSING}\n");
  Settings s = loadIn(dir, {"--B=b"}, {{"C", "env"}});
  EXPECT_EQ(s.get("a"), "b-env");
  EXPECT_EQ(testing::startupFailureMessage([&] { s.get("d"); }),
            "Could not resolve placeholder 'MISSING' in value \"${MISSING}\"");
  // A setting nothing reads may hold a placeholder that cannot be resolved.
  EXPECT_NO_THROW(loadIn(dir));
}

TEST(SettingsTest, ApplicationJsonFromTheArgumentsOrTheEnvironment) {
  TempDir dir;
  EXPECT_EQ(loadIn(dir, {R"(--spring.application.json={"k":"a"})"}, {{"SPRING_APPLICATION_JSON", R"({"k":"e"})"}}).get("k"),
            "a");
  // Nested objects are joined with dots and array positions count from 0, so k.x[1] is the second
  // element, 2.
  EXPECT_EQ(loadIn(dir, {}, {{"SPRING_APPLICATION_JSON", R"({"k":{"x":[1,2]}})"}}).get("k.x[1]"), "2");
  EXPECT_THROW(loadIn(dir, {}, {{"SPRING_APPLICATION_JSON", "{"}}), StartupFailure);
}

TEST(SettingsTest, FieldListNamesFromArgumentsInTheirEnumerationOrder) {
  TempDir dir;
  // The arguments are enumerated by the hash buckets of their full keys: "...list.an" (bucket 2
  // of 16) before "...list.af" (bucket 10). Both names then share bucket 5 of 8, so the visit
  // shows which was met first.
  Settings s = loadIn(dir, {"--tolva.mx-configs.list.af=//F", "--tolva.mx-configs.list.an=//N"});
  EXPECT_EQ(visited(s), (Lists{{"wholename", {"//*/Nm"}}, {"an", {"//N"}}, {"af", {"//F"}}, {"countryCode", {"//*/Ctry"}}}));
}

TEST(SettingsTest, KeysBelowMxConfigsOtherThanListAreIgnored) {
  TempDir dir;
  // enabled and lists stand beside list and add no field list, so //B must not turn up. A name
  // from a file keeps its capitals, unlike one from an environment variable.
  dir.write("application.yml", "tolva:\n  mx-configs:\n    enabled: true\n    lists:\n      bic: //B\n    list:\n      BIC: //BICFI\n");
  EXPECT_EQ(visited(loadIn(dir)), (Lists{{"BIC", {"//BICFI"}}, {"wholename", {"//*/Nm"}}, {"countryCode", {"//*/Ctry"}}}));
}

TEST(SettingsTest, EnvironmentFieldListsComeInSortedNameOrderWithLowerCaseNames) {
  TempDir dir;
  Settings s = loadIn(dir, {}, {{"TOLVA_MXCONFIGS_LIST_ZZ", "//Z"}, {"TOLVA_MXCONFIGS_LIST_BIC_1", "//B1"},
                                {"TOLVA_MXCONFIGS_LIST_BIC_0", "//B0"}});
  // The variables arrive as ZZ, BIC_1, BIC_0 but are taken sorted by name, which puts bic before
  // zz and index 0 before index 1. The bound order is compared because the map would not preserve
  // it.
  EXPECT_EQ(fieldLists(s), (Lists{{"bic", {"//B0", "//B1"}}, {"zz", {"//Z"}},
                                   {"wholename", {"//*/Nm"}}, {"countryCode", {"//*/Ctry"}}}));
}

TEST(SettingsTest, EnvironmentListIndexBetweenUnderscoresIsAnIndex) {
  TempDir dir;
  // With or without the closing underscore the number is a list index, so both variables fill one
  // wholename list, and together they replace the built-in path.
  Settings s = loadIn(dir, {}, {{"TOLVA_MXCONFIGS_LIST_WHOLENAME_0_", "//*/Tag1"}, {"TOLVA_MXCONFIGS_LIST_WHOLENAME_1", "//*/Tag2"}});
  EXPECT_EQ(fieldLists(s), (Lists{{"wholename", {"//*/Tag1", "//*/Tag2"}}, {"countryCode", {"//*/Ctry"}}}));
}

TEST(SettingsTest, ConfigurationIsReadOnce) {
  TempDir dir;
  auto file = dir.write("application.properties", "k=before\n");
  Settings s = loadIn(dir);
  // The file changes after loading. A Settings that went back to the file on get would return
  // after.
  dir.write("application.properties", "k=after\n");
  EXPECT_EQ(s.get("k"), "before");
}

TEST(SettingsTest, EnvironmentFromNameValueArray) {
  // The array ends at nullptr. An entry is split at its first equals sign, so "B==2" gives B the
  // value "=2". NOEQUALS has no separator and "=bad" no name, so both are left out. The second A
  // is kept beside the first, since the result is a plain list of pairs.
  const char* entries[] = {"A=1", "B==2", "EMPTY=", "NOEQUALS", "=bad", "A=again", nullptr};
  EXPECT_EQ(environmentFrom(entries),
            (Environment{{"A", "1"}, {"B", "=2"}, {"EMPTY", ""}, {"A", "again"}}));
  // A null array counts as an empty environment and is not walked.
  EXPECT_TRUE(environmentFrom(nullptr).empty());
}

}  // namespace
}  // namespace tolva
