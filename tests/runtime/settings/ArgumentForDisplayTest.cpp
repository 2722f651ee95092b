#include <gtest/gtest.h>

#include "runtime/settings/Settings.h"
#include "runtime/settings/SettingsTestSupport.h"

namespace tolva {
namespace {

const std::string kJson = R"({"tolva":{"client":{"apiKey":"s3cret"}}})";

// Each argument alone on the command line: is it read as the key, and is it shown redacted?
// Every spelling start-up reads is hidden, and so are near spellings it does not read.
TEST(ArgumentForDisplayTest, HidesTheValueOfEveryArgumentReadAsASettingThatCarriesTheKey) {
  struct Case {
    std::string argument;
    bool read;
    bool redacted;
  };
  const std::vector<Case> cases = {
      {"--tolva.client.apiKey=s3cret", true, true},
      {"--tolva.client.api-key=s3cret", true, true},
      {"--tolva.client.apikey=s3cret", true, true},
      {"--TOLVA.CLIENT.APIKEY=s3cret", true, true},
      {"--Tolva.Client.Api_Key=s3cret", true, true},
      {"--tolva.client[apiKey]=s3cret", true, true},
      {"--tolva..client.apiKey=s3cret", true, true},
      {"--TOLVA_API_KEY=s3cret", true, true},
      {"--spring.application.json=" + kJson, true, true},
      {"--SPRING_APPLICATION_JSON=" + kJson, true, true},
      // Spellings start-up does not take for these settings: the near ones are hidden all the same.
      {"--TOLVA_CLIENT_APIKEY=s3cret", false, true},
      {"--tolva_api_key=s3cret", false, true},
      {"--TOLVA-API-KEY=s3cret", false, true},
      {"--Spring.Application.Json=" + kJson, false, true},
      {"--spring_application_json=" + kJson, false, true},
      {"--tolva.client.apiKeys=s3cret", false, false},
      {"--tolva.mx-configs.list.bic=s3cret", false, false},
      {"-tolva.client.apiKey=s3cret", false, false},
      {"tolva.client.apiKey=s3cret", false, false},
  };
  testing::TempDir dir;
  for (const auto& c : cases) {
    const std::size_t equals = c.argument.find('=');
    const std::string shown = c.redacted ? c.argument.substr(0, equals + 1) + "[redacted]" : c.argument;
    EXPECT_EQ(argumentForDisplay(c.argument), shown) << c.argument;
    EXPECT_EQ(testing::loadIn(dir, {c.argument}).apiKey() == "s3cret", c.read) << c.argument;
  }
}

// The key may reach its setting through a placeholder that names any other argument.
TEST(ArgumentForDisplayTest, HidesAnyArgumentWhoseValueHoldsTheResolvedKey) {
  EXPECT_EQ(argumentForDisplay("--my.key=s3cret", "s3cret"), "--my.key=[redacted]");
  EXPECT_EQ(argumentForDisplay("--my.key=x-s3cret-y", "s3cret"), "--my.key=[redacted]");
  EXPECT_EQ(argumentForDisplay("--my.key=other", "s3cret"), "--my.key=other");
  EXPECT_EQ(argumentForDisplay("--my.key=s3cret", ""), "--my.key=s3cret");
  EXPECT_EQ(argumentForDisplay("--s3cret", "s3cret"), "--s3cret");  // no value to hide
}

TEST(ArgumentForDisplayTest, ArgumentsWithoutAValueOrSettingAreShownAsTheyAre) {
  for (const std::string argument : {"--tolva.client.apiKey", "--TOLVA_API_KEY", "--searchValue", "--=s3cret", "--",
                                     "query", "a b", ""}) {
    EXPECT_EQ(argumentForDisplay(argument), argument) << argument;
  }
}

}  // namespace
}  // namespace tolva
