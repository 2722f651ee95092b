/*
 * Checks the value behaviour of a query request: equality, hash and text, with either field
 * present, empty or absent. A small helper builds requests from two optional texts, and the tests
 * compare them with copies, with near misses and with a record of another type.
 */
#include "dto/SanctionsQueryRequest.h"

#include <gtest/gtest.h>

#include "model/Sanction.h"

namespace tolva {
namespace {

SanctionsQueryRequest request(std::optional<std::string> param, std::optional<std::string> value) {
  SanctionsQueryRequest r;
  r.setSearchParam(std::move(param));
  r.setSearchValue(std::move(value));
  return r;
}

TEST(SanctionsQueryRequestTest, EmptyRequest) {
  const SanctionsQueryRequest empty;
  EXPECT_FALSE(empty.getSearchParam().has_value());
  EXPECT_FALSE(empty.getSearchValue().has_value());
  // The hash starts at 1 and, for each field, is multiplied by 59 and increased by the field's
  // hash, or by 43 when it is absent: 1*59 + 43 = 102, then 102*59 + 43 = 6061.
  EXPECT_EQ(empty.hashCode(), 6061);
  EXPECT_EQ(empty.toString(), "SanctionsQueryRequest(searchParam=null, searchValue=null)");
  const SanctionsQueryRequest other;
  EXPECT_TRUE(empty.equals(&other));
  EXPECT_TRUE(empty.equals(&empty));
  EXPECT_EQ(empty, other);
}

TEST(SanctionsQueryRequestTest, DoesNotEqualAbsentOrAnotherRecordType) {
  const auto r = request("a", "b");
  EXPECT_FALSE(r.equals(nullptr));
  Sanction hit;
  hit.setXml("b");
  EXPECT_FALSE(r.equals(&hit));
  // Both records are empty, so it is the type that keeps them apart. The cast to a const reference
  // allows the address of a temporary to be taken; it lives until the end of this statement.
  EXPECT_FALSE(SanctionsQueryRequest().equals(&static_cast<const Sanction&>(Sanction())));
}

TEST(SanctionsQueryRequestTest, EqualityHashAndText) {
  struct Case {
    SanctionsQueryRequest value;
    std::int32_t hash;
    std::string text;
  };
  // For "a" and "b" the steps are 59 + 97 = 156 and 156*59 + 98 = 9302. Empty texts hash to 0,
  // which leaves 59*59. Larger results wrap to a signed 32-bit number, hence the negative one.
  const std::vector<Case> cases = {
      {request("a", "b"), 9302, "SanctionsQueryRequest(searchParam=a, searchValue=b)"},
      {request("wholename", "J\xC3\xB6hn \xF0\x9F\x98\x80"), 1030508192,
       "SanctionsQueryRequest(searchParam=wholename, searchValue=J\xC3\xB6hn \xF0\x9F\x98\x80)"},
      {request(std::nullopt, "x \"q\"\n"), -828787935,
       "SanctionsQueryRequest(searchParam=null, searchValue=x \"q\"\n)"},
      {request("", ""), 59 * 59, "SanctionsQueryRequest(searchParam=, searchValue=)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.hashCode(), c.hash) << c.text;
    EXPECT_EQ(c.value.toString(), c.text);
    const SanctionsQueryRequest copy = c.value;
    EXPECT_TRUE(c.value.equals(&copy));
  }
  EXPECT_NE(request("a", "b"), request("a", "B"));
  EXPECT_NE(request("a", "b"), request("b", "a"));
  // An absent field and an empty text are different values, in either position.
  EXPECT_NE(request("a", std::nullopt), request("a", ""));
  EXPECT_NE(request(std::nullopt, "b"), request("", "b"));
}

TEST(SanctionsQueryRequestTest, SettersReplaceValues) {
  auto r = request("a", "b");
  r.setSearchValue("c");
  EXPECT_EQ(r.getSearchValue(), "c");
  r.setSearchParam(std::nullopt);
  EXPECT_FALSE(r.getSearchParam().has_value());
}

}  // namespace
}  // namespace tolva
