/*
 * Checks which command-line arguments are masked for display: the name stays readable and the
 * value after the equals sign is replaced.
 */
#include <gtest/gtest.h>

#include "runtime/settings/Settings.h"

namespace tolva {
namespace {

TEST(ArgumentForDisplayTest, HidesOnlyValuesThatCanCarryTheKey) {
  // The key's name is recognised across case, dashes and the environment-variable spelling. The
  // spring.application.json value is hidden whole, since the key can sit anywhere inside it. Other
  // settings stay visible.
  const std::pair<const char*, const char*> cases[] = {
      {"--tolva.client.apiKey=s3cret", "--tolva.client.apiKey=[redacted]"},
      {"--tolva.client.api-key=s3cret", "--tolva.client.api-key=[redacted]"},
      {"--TOLVA.CLIENT.APIKEY=s3cret", "--TOLVA.CLIENT.APIKEY=[redacted]"},
      {"--TOLVA_API_KEY=s3cret", "--TOLVA_API_KEY=[redacted]"},
      {"--spring.application.json={\"tolva\":{\"client\":{\"apiKey\":\"s3cret\"}}}",
       "--spring.application.json=[redacted]"},
      {"--tolva.client.apiKey", "--tolva.client.apiKey"},  // no value to hide
      {"--tolva.mx-configs.list.bic=//*/BICFI", "--tolva.mx-configs.list.bic=//*/BICFI"},
      {"--searchValue", "--searchValue"},
      {"tolva.client.apiKey=s3cret", "tolva.client.apiKey=s3cret"},  // not a setting argument
      {"", ""},
  };
  for (const auto& [argument, shown] : cases) EXPECT_EQ(argumentForDisplay(argument), shown) << argument;
}

}  // namespace
}  // namespace tolva
