/*
 * Checks the hash, text and equality of Sanction, with hit() building the filled objects.
 */
#include "model/Sanction.h"

#include <gtest/gtest.h>

#include "dto/SanctionsQueryRequest.h"

namespace tolva {
namespace {

Sanction hit(std::optional<std::int64_t> id, std::optional<std::string> xml) {
  Sanction s;
  s.setId(id);
  s.setXml(std::move(xml));
  return s;
}

TEST(SanctionTest, EmptyHit) {
  const Sanction empty;
  // (59 + 43) * 59 + 43, with 43 for each null field.
  EXPECT_EQ(empty.hashCode(), 6061);
  EXPECT_EQ(empty.toString(), "Sanction(id=null, xml=null)");
  EXPECT_TRUE(empty.equals(&empty));
  EXPECT_FALSE(empty.equals(nullptr));
  const SanctionsQueryRequest request;
  EXPECT_FALSE(empty.equals(&request));
}

TEST(SanctionTest, HashFoldsTheHighHalfOfTheId) {
  struct Case {
    std::optional<std::int64_t> id;
    std::int32_t hash;
    std::string text;
  };
  // The id's high and low 32 bits are combined by exclusive or: -1 gives 0 and 1 << 32 gives 1,
  // the same as id 1. INT64_MIN and INT64_MAX both give 0x80000000, hence equal hashes.
  const std::vector<Case> cases = {
      {1, (59 + 1) * 59 + 43, "Sanction(id=1, xml=null)"},
      {-1, 59 * 59 + 43, "Sanction(id=-1, xml=null)"},
      {std::int64_t{1} << 32, (59 + 1) * 59 + 43, "Sanction(id=4294967296, xml=null)"},
      {INT64_MIN, -2147480124,
       "Sanction(id=-9223372036854775808, xml=null)"},
      {INT64_MAX, -2147480124,
       "Sanction(id=9223372036854775807, xml=null)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hit(c.id, std::nullopt).hashCode(), c.hash) << c.text;
    EXPECT_EQ(hit(c.id, std::nullopt).toString(), c.text);
  }
}

TEST(SanctionTest, XmlIsShownAsIs) {
  const auto s = hit(5, "<x/>");
  // The text hashes to 1904299 with factor 31 per character; (59 + 5) * 59 adds 3776.
  EXPECT_EQ(s.hashCode(), 1908075);
  EXPECT_EQ(s.toString(), "Sanction(id=5, xml=<x/>)");
  EXPECT_EQ(s, hit(5, "<x/>"));
  // One blank more is a difference: the XML is compared as text, not by meaning.
  EXPECT_NE(s, hit(5, "<x />"));
  EXPECT_NE(s, hit(6, "<x/>"));
  EXPECT_NE(s, hit(std::nullopt, "<x/>"));
}

}  // namespace
}  // namespace tolva
