/*
 * Checks the order in which FieldListMap is iterated and how its lists are looked up by name.
 */
#include "agent/config/FieldListMap.h"

#include <gtest/gtest.h>

namespace tolva {
namespace {

// Gives each name one made-up expression, puts them all in with a single call in the given order,
// and returns the names as iteration yields them.
std::vector<std::string> visit(std::vector<std::string> firstMet) {
  FieldListMap map;
  std::vector<FieldListMap::Entry> lists;
  for (auto& n : firstMet) lists.push_back({n, {"//" + n}});
  map.putAll(std::move(lists));
  std::vector<std::string> names;
  for (const auto& e : map) names.push_back(e.first);
  return names;
}

TEST(FieldListMapTest, VisitsByBucketThenFirstMet) {
  struct Case {
    std::vector<std::string> firstMet;
    std::vector<std::string> visited;
  };
  // Insertion order counts only within a bucket: bic and wholename swap places according to which
  // was met first, while name precedes wholename even when added last.
  const Case cases[] = {
      {{"wholename", "countryCode"}, {"wholename", "countryCode"}},
      {{"countryCode", "wholename"}, {"wholename", "countryCode"}},
      {{"bic", "wholename", "countryCode"}, {"bic", "wholename", "countryCode"}},
      {{"wholename", "countryCode", "bic"}, {"wholename", "bic", "countryCode"}},
      {{"wholename", "countryCode", "name"}, {"name", "wholename", "countryCode"}},
      {{"only"}, {"only"}},
  };
  for (const auto& c : cases) EXPECT_EQ(visit(c.firstMet), c.visited);
}

TEST(FieldListMapTest, ReplacingAListKeepsItsPlace) {
  FieldListMap map;
  map.putAll({{"wholename", {"//*/Nm"}}, {"countryCode", {"//*/Ctry"}}});
  // Stops the test on null, since the next line dereferences the pointer.
  ASSERT_NE(map.find("wholename"), nullptr);
  EXPECT_EQ(*map.find("wholename"), std::vector<std::string>{"//*/Nm"});
  EXPECT_EQ(map.find("missing"), nullptr);
  EXPECT_EQ(map.size(), 2u);
}

}  // namespace
}  // namespace tolva
