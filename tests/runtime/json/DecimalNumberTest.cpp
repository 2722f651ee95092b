/*
 * Checks that DecimalNumber parses decimal text and converts it without rounding through a double.
 * The conversions drop digits toward zero, and a result that does not fit comes back as nullopt,
 * while text of another form already fails in parse.
 */
#include "runtime/json/DecimalNumber.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolva::json {
namespace {

TEST(DecimalNumberTest, TruncatesTowardZeroWithinExactBounds) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> value;  // within [-100, 100]
  };
  // The bounds apply to the exact value, before truncation: 99.999 gives 99, but 100.01 is refused
  // although it would truncate to 100. The twelve-digit exponents do not fit in 32 bits and must
  // still give a refusal or 0.
  const std::vector<Case> cases = {
      {"0", 0},          {"-0", 0},          {"100", 100},        {"100.0", 100},
      {"100.01", std::nullopt},              {"-100", -100},      {"-100.5", std::nullopt},
      {"99.999", 99},    {"-99.999", -99},   {"0.0001e6", 100},   {"1e2", 100},
      {"1e3", std::nullopt},                 {"10000e-2", 100},   {"123e-3", 0},
      {"000042", 42},    {"+42", 42},        {".5", 0},           {"5.", 5},
      {"1e999999999999", std::nullopt},      {"1e-999999999999", 0},
  };
  for (const auto& c : cases) {
    const auto n = DecimalNumber::parse(c.text);
    ASSERT_TRUE(n) << c.text;
    EXPECT_EQ(n->truncatedWithin(-100, 100), c.value) << c.text;
  }
}

TEST(DecimalNumberTest, SixtyFourBitEdges) {
  const auto within = [](std::string_view text) {
    return DecimalNumber::parse(text)->truncatedWithin(INT64_MIN, INT64_MAX);
  };
  EXPECT_EQ(within("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(within("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(within("-9223372036854775808.0"), INT64_MIN);
  EXPECT_EQ(within("-9223372036854775808.1"), std::nullopt);
  EXPECT_EQ(within("9223372036854775808"), std::nullopt);
  // This is 2^64, which would wrap to 0 in an unchecked 64-bit accumulator.
  EXPECT_EQ(within("18446744073709551616"), std::nullopt);
  EXPECT_EQ(within("92233720368547758.07e2"), INT64_MAX);
}

TEST(DecimalNumberTest, SecondsAndNanos) {
  using P = std::pair<std::int64_t, std::int64_t>;
  EXPECT_EQ(DecimalNumber::parse("1.5")->secondsAndNanos(), P(1, 500000000));
  // Both parts carry the sign, so that seconds plus nanos add up to -1.5.
  EXPECT_EQ(DecimalNumber::parse("-1.5")->secondsAndNanos(), P(-1, -500000000));
  // 1.9 nanoseconds are cut to 1, not rounded to 2.
  EXPECT_EQ(DecimalNumber::parse("0.0000000019")->secondsAndNanos(), P(0, 1));
  EXPECT_EQ(DecimalNumber::parse("12e-10")->secondsAndNanos(), P(0, 1));
  EXPECT_EQ(DecimalNumber::parse("1.2e1")->secondsAndNanos(), P(12, 0));
  EXPECT_EQ(DecimalNumber::parse("0")->secondsAndNanos(), P(0, 0));
  EXPECT_EQ(DecimalNumber::parse("1e19")->secondsAndNanos(), std::nullopt);
}

TEST(DecimalNumberTest, RejectsOtherForms) {
  for (std::string_view text : {"", "-", ".", "1e", "1e+", "e5", "1.2.3", "0x10", "1 ", " 1", "--1", "1e5.5"}) {
    EXPECT_FALSE(DecimalNumber::parse(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace tolva::json
