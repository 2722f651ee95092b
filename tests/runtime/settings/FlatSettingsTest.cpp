/*
 * Checks how nested steps become flat path and value entries, and the limits on depth and total
 * size. A level is opened with enterKey or enterIndex and closed by handing the returned mark to
 * leave, innermost first.
 */
#include "runtime/settings/FlatSettings.h"

#include <gtest/gtest.h>

#include "runtime/settings/SettingsTestSupport.h"

namespace tolva::settings {
namespace {

using Entries = std::vector<PropertySource::Entry>;

TEST(FlatSettingsTest, BuildsPathsAndKeepsTheFirstPlaceOfAPathSetTwice) {
  FlatSettings out("f");
  std::size_t a = out.enterKey("a", true);
  std::size_t b = out.enterKey("[x.y]", true);
  out.put("1");
  out.leave(b);
  b = out.enterKey("[x.y]", false);
  out.put("2");
  out.leave(b);
  std::size_t i = out.enterIndex(3);
  out.put("3");
  out.leave(i);
  // This is the path a[x.y] again, so 4 replaces 1 in the first place; a.[x.y], entered with
  // false, is a different path.
  b = out.enterKey("[x.y]", true);
  out.put("4");
  out.leave(b);
  out.leave(a);
  EXPECT_TRUE(out.atTop());
  EXPECT_EQ(out.take(), (Entries{{"a[x.y]", "4"}, {"a.[x.y]", "2"}, {"a[3]", "3"}}));
  EXPECT_EQ(out.take(), Entries{});
}

TEST(FlatSettingsTest, RefusesDeepPathsAndSettingsBeyondTheBudget) {
  FlatSettings deep("f");
  for (std::size_t i = 0; i < FlatSettings::kMaxDepth; ++i) deep.enterIndex(0);
  EXPECT_EQ(testing::startupFailureMessage([&] { deep.enterKey("k", true); }),
            "Cannot read f: nesting deeper than 64 levels");

  // The budget counts across take(): it holds for a whole text, not one document.
  FlatSettings big("f");
  const std::string value(1 << 20, 'v');
  std::size_t k = big.enterKey("k", true);
  // Ten values of 1 MiB fit. Ten more pass 16 MiB, though all go to one path.
  for (int n = 0; n < 10; ++n) big.put(value);
  big.take();
  EXPECT_EQ(testing::startupFailureMessage([&] {
              for (int n = 0; n < 10; ++n) big.put(value);
            }),
            "Cannot read f: its settings take more than 16 MiB");
  big.leave(k);
}

}  // namespace
}  // namespace tolva::settings
