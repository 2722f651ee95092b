#include <gtest/gtest.h>

#include "runtime/settings/Settings.h"
#include "runtime/settings/SettingsTestSupport.h"

namespace tolva {
namespace {

const std::string kJson = R"({"tolva":{"client":{"apiKey":"s3cret"}}})";

// Each argument alone on the command line: is it shown redacted? Start-up must read the key
// from exactly those that are, so that no spelling it takes is shown in clear.
TEST(ArgumentForDisplayTest, HidesTheValueOfEveryArgumentReadAsASettingThatCarriesTheKey) {
  struct Case {
    std::string argument;
    bool redacted;
  };
  const std::vector<Case> cases = {
      {"--tolva.client.apiKey=s3cret", true},
      {"--tolva.client.api-key=s3cret", true},
      {"--tolva.client.apikey=s3cret", true},
      {"--TOLVA.CLIENT.APIKEY=s3cret", true},
      {"--Tolva.Client.Api_Key=s3cret", true},
      {"--tolva.client[apiKey]=s3cret", true},
      {"--tolva..client.apiKey=s3cret", true},
      {"--TOLVA_API_KEY=s3cret", true},
      {"--spring.application.json=" + kJson, true},
      {"--SPRING_APPLICATION_JSON=" + kJson, true},
      // Spellings start-up does not take for these settings.
      {"--TOLVA_CLIENT_APIKEY=s3cret", false},
      {"--tolva_api_key=s3cret", false},
      {"--TOLVA-API-KEY=s3cret", false},
      {"--Spring.Application.Json=" + kJson, false},
      {"--spring_application_json=" + kJson, false},
      {"--tolva.client.apiKeys=s3cret", false},
      {"--tolva.mx-configs.list.bic=s3cret", false},
      {"-tolva.client.apiKey=s3cret", false},
      {"tolva.client.apiKey=s3cret", false},
  };
  testing::TempDir dir;
  for (const auto& c : cases) {
    const std::size_t equals = c.argument.find('=');
    const std::string shown = c.redacted ? c.argument.substr(0, equals + 1) + "[redacted]" : c.argument;
    EXPECT_EQ(argumentForDisplay(c.argument), shown) << c.argument;
    EXPECT_EQ(testing::loadIn(dir, {c.argument}).apiKey() == "s3cret", c.redacted) << c.argument;
  }
}

TEST(ArgumentForDisplayTest, ArgumentsWithoutAValueOrSettingAreShownAsTheyAre) {
  for (const std::string argument : {"--tolva.client.apiKey", "--TOLVA_API_KEY", "--searchValue", "--=s3cret", "--",
                                     "query", "a b", ""}) {
    EXPECT_EQ(argumentForDisplay(argument), argument) << argument;
  }
}

}  // namespace
}  // namespace tolva
