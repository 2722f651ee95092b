/*
 * Checks that readJsonObject flattens a JSON object into the same dotted and indexed keys that
 * other sources use, and that unusable text ends in a startup failure.
 */
#include "runtime/settings/JsonObjectReader.h"

#include <gtest/gtest.h>

#include "runtime/settings/SettingsTestSupport.h"

namespace tolva::settings {
namespace {

using Entries = std::vector<PropertySource::Entry>;

TEST(JsonObjectReaderTest, NestedMembersGiveDottedKeysAndArraysIndexedKeys) {
  PropertySource source = readJsonObject(
      R"({"tolva":{"mx-configs":{"list":{"bic":["//BICFI","//X"]}},"n":1,"f":1.5},"b":true,"z":null,"e":[],"o":{}})",
      "SPRING_APPLICATION_JSON");
  // A null member yields no entry, whereas an empty array or object yields its key with empty
  // text. Numbers and booleans become text.
  EXPECT_EQ(source.entries, (Entries{{"tolva.mx-configs.list.bic[0]", "//BICFI"},
                                     {"tolva.mx-configs.list.bic[1]", "//X"},
                                     {"tolva.n", "1"},
                                     {"tolva.f", "1.5"},
                                     {"b", "true"},
                                     {"e", ""},
                                     {"o", ""}}));
}

TEST(JsonObjectReaderTest, InvalidJsonFailsWithoutQuotingTheText) {
  // The last two are valid JSON but not objects, so they fail as well.
  for (std::string text : {"{\"k\": secret-value", "[1]", "\"text\""}) {
    std::string message = testing::startupFailureMessage([&] { readJsonObject(text, "SPRING_APPLICATION_JSON"); });
    EXPECT_EQ(message.rfind("Cannot read SPRING_APPLICATION_JSON: ", 0), 0u) << message;
    EXPECT_EQ(message.find("secret"), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace tolva::settings
