#include "runtime/settings/Settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "agent/config/MxConfig.h"
#include "runtime/settings/SettingsTestSupport.h"

namespace tolva {
namespace {

using testing::Environment;
using testing::loadIn;
using testing::TempDir;
using ::testing::ElementsAre;
using Lists = std::vector<FieldListMap::Entry>;

// The field lists as the screening visits them.
Lists visited(const Settings& settings) {
  MxConfig config;
  settings.bindFieldLists(config.getList());
  return Lists(config.getList().begin(), config.getList().end());
}

TEST(SettingsTest, BuiltInDocumentAloneGivesTheBuiltInSettings) {
  TempDir dir;
  Settings s = loadIn(dir);
  EXPECT_EQ(s.get("spring.main.web-application-type"), "none");
  EXPECT_EQ(s.get("spring.main.banner-mode"), "false");
  EXPECT_EQ(s.get("logging.level.root"), "false");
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
  EXPECT_EQ(loadIn(dir, {}, {{"TOLVA_API_KEY", "env"}}).apiKey(), "env");
}

TEST(SettingsTest, AnOutsideSettingOfTheKeyItselfReplacesThePlaceholder) {
  struct Case {
    std::vector<std::string> args;
    Environment environment;
    std::string fileName, fileText;
    std::optional<std::string> expected;
  };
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
  EXPECT_EQ(s.get("a"), "1,3");
  EXPECT_EQ(s.get("b"), "");
  EXPECT_EQ(s.get("c"), "x=y");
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
  EXPECT_THROW(loadIn(dir), StartupFailure);
}

}  // namespace
}  // namespace tolva
