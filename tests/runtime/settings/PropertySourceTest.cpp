/*
 * Checks that a list of key and value pairs keeps first-met order while later values overwrite
 * earlier ones, first with a few puts and then with a large properties text. Pairs are also added
 * and removed behind the back of put, which must still find the right place.
 */
#include "runtime/settings/PropertySource.h"

#include <gtest/gtest.h>

#include "runtime/settings/PropertiesReader.h"

namespace tolva::settings {
namespace {

using Entries = std::vector<PropertySource::Entry>;

TEST(PropertySourceTest, KeySetAgainKeepsItsPlaceAndTakesTheLaterValue) {
  PropertySource source;
  source.put("a", "1");
  source.put("b", "2");
  source.put("a", "3");
  source.put("c", "4");
  source.put("b", "5");
  EXPECT_EQ(source.entries, (Entries{{"a", "3"}, {"b", "5"}, {"c", "4"}}));
}

TEST(PropertySourceTest, EntriesAddedDirectlyAreFoundByPut) {
  PropertySource source;
  source.put("a", "1");
  source.entries.emplace_back("b", "2");
  // The later put changes the first b alone, so this pair keeps its value and find returns 3.
  source.entries.emplace_back("b", "other");
  source.put("b", "3");
  source.put("a", "4");
  EXPECT_EQ(source.entries, (Entries{{"a", "4"}, {"b", "3"}, {"b", "other"}}));
  EXPECT_EQ(*source.find("b", false), "3");

  // With the vector emptied from outside, a has to be appended anew; a remembered position 0 would
  // lie past the end.
  source.entries.clear();
  source.put("a", "5");
  EXPECT_EQ(source.entries, (Entries{{"a", "5"}}));
}

// A file of many keys once took a comparison with every key before it for each key: 100000
// keys kept start-up busy for some twenty seconds.
TEST(PropertySourceTest, FileOfManyKeysIsReadWhole) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  text += "key7=again\n";
  std::vector<PropertySource> documents = readProperties(text, "application.properties");
  ASSERT_EQ(documents.size(), 1u);
  const Entries& entries = documents[0].entries;
  ASSERT_EQ(entries.size(), 100000u);
  EXPECT_EQ(entries[7], (PropertySource::Entry{"key7", "again"}));
  EXPECT_EQ(entries[99999], (PropertySource::Entry{"key99999", "99999"}));
}

}  // namespace
}  // namespace tolva::settings
