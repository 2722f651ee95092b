/*
 * Checks that a JSON object becomes a flat list of entries in the order of its text, and that bad
 * input fails with a message that names the source but does not reveal the content.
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
  // The null member z leaves no entry at all, while the empty array and the empty object each
  // leave one with an empty value.
  EXPECT_EQ(source.entries, (Entries{{"tolva.mx-configs.list.bic[0]", "//BICFI"},
                                     {"tolva.mx-configs.list.bic[1]", "//X"},
                                     {"tolva.n", "1"},
                                     {"tolva.f", "1.5"},
                                     {"b", "true"},
                                     {"e", ""},
                                     {"o", ""}}));
}

TEST(JsonObjectReaderTest, InvalidJsonFailsWithoutQuotingTheText) {
  for (std::string text : {"{\"k\": secret-value", "[1]", "\"text\""}) {
    std::string message = testing::startupFailureMessage([&] { readJsonObject(text, "SPRING_APPLICATION_JSON"); });
    EXPECT_EQ(message.rfind("Cannot read SPRING_APPLICATION_JSON: ", 0), 0u) << message;
    EXPECT_EQ(message.find("secret"), std::string::npos) << message;
  }
}

// The second a replaces the whole first object, so a.x is gone and not merged with a.y; the entry
// still comes before b.
TEST(JsonObjectReaderTest, AMemberGivenTwiceKeepsItsPlaceAndTakesTheLaterValueWhole) {
  EXPECT_EQ(readJsonObject(R"({"a":{"x":1},"b":2,"a":{"y":3}})", "J").entries, (Entries{{"a.y", "3"}, {"b", "2"}}));
}

TEST(JsonObjectReaderTest, NumbersOutOfRangeAndDeepNestingAreRefusedWithTheirReason) {
  std::string deep(100000, '[');
  // The object and 63 arrays make exactly 64 levels, the deepest nesting that is accepted.
  std::string allowed = R"({"a":)" + std::string(63, '[') + "1" + std::string(63, ']') + "}";
  std::string path = "a";
  for (int i = 0; i < 63; ++i) path += "[0]";
  EXPECT_EQ(readJsonObject(allowed, "J").entries, (Entries{{path, "1"}}));
  struct Case {
    std::string text, message;
  };
  // Bytes count from 1 and the position is the last byte of the number: in the first row the
  // number fills bytes 6 to 10. The unclosed arrays are reported as too deep, so the limit applies
  // before the end of the text is reached.
  const std::vector<Case> cases = {
      {R"({"a":1e999})", "Cannot read J: invalid JSON at byte 10: a number out of range"},
      {R"({"a":-1e999})", "Cannot read J: invalid JSON at byte 11: a number out of range"},
      {"{\"a\":" + deep, "Cannot read J: nesting deeper than 64 levels"},
      {std::string(100000, '{'), "Cannot read J: invalid JSON at byte 2"},
      // Found by fuzzing: a top-level array with a number out of range, and deep arrays that
      // once overflowed the stack while their members were flattened.
      {"[-1e+9999]", "Cannot read J: invalid JSON at byte 9: a number out of range"},
      {"{\"a\":" + std::string(12000, '[') + std::string(12000, ']') + "}", "Cannot read J: nesting deeper than 64 levels"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testing::startupFailureMessage([&] { readJsonObject(c.text, "J"); }), c.message) << c.text.substr(0, 20);
  }
}

}  // namespace
}  // namespace tolva::settings
