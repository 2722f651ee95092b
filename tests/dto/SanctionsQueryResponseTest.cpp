/*
 * Checks equality, hash and text of a query response together with the records it carries. The
 * tests begin with an empty response, vary the hit list and the hit count one at a time, and then
 * use a fully filled response from which copies are made to differ in a single part. The expected
 * hashes depend on the order in which the fields are combined.
 */
#include "dto/SanctionsQueryResponse.h"

#include <gtest/gtest.h>

namespace tolva {
namespace {

TEST(SanctionsQueryResponseTest, EmptyResponse) {
  const SanctionsQueryResponse empty;
  EXPECT_EQ(empty.getHitCount(), 0);
  EXPECT_FALSE(empty.getProvider() || empty.getSanctionsQueryRequest() || empty.getExport() ||
               empty.getSanctions());
  // The hit count is combined first, then provider, request, export and hit list, with 43 for an
  // absent one: 59, 3524, 207959, 12269624 and finally 12269624*59 + 43 = 723907859.
  EXPECT_EQ(empty.hashCode(), 723907859);
  EXPECT_EQ(empty.toString(),
            "SanctionsQueryResponse(provider=null, sanctionsQueryRequest=null, hitCount=0, "
            "export=null, sanctions=null)");
  EXPECT_TRUE(empty.equals(&empty));
  EXPECT_FALSE(empty.equals(nullptr));
  const Export e;
  EXPECT_FALSE(empty.equals(&e));
}

TEST(SanctionsQueryResponseTest, EmptyHitListDiffersFromNone) {
  SanctionsQueryResponse withList;
  withList.setSanctions(SanctionsQueryResponse::SanctionList{});
  EXPECT_EQ(withList.toString(),
            "SanctionsQueryResponse(provider=null, sanctionsQueryRequest=null, hitCount=0, "
            "export=null, sanctions=[])");
  // An empty list hashes to 1 where an absent one counts as 43, so the result is 42 lower than
  // that of the empty response.
  EXPECT_EQ(withList.hashCode(), 723907817);
  EXPECT_NE(withList, SanctionsQueryResponse());
}

TEST(SanctionsQueryResponseTest, AbsentEntriesInTheHitList) {
  SanctionsQueryResponse r;
  r.setSanctions(SanctionsQueryResponse::SanctionList{std::nullopt, Sanction()});
  EXPECT_EQ(r.toString(),
            "SanctionsQueryResponse(provider=null, sanctionsQueryRequest=null, hitCount=0, "
            "export=null, sanctions=[null, Sanction(id=null, xml=null)])");
  // The list hash starts at 1 and multiplies by 31 for each entry, with 0 for an absent one. An
  // empty Sanction hashes to 6061, so the list gives 31*31 + 6061 = 7022, which replaces the 43 of
  // an absent list.
  EXPECT_EQ(r.hashCode(), 723914838);
  SanctionsQueryResponse swapped;
  swapped.setSanctions(SanctionsQueryResponse::SanctionList{Sanction(), std::nullopt});
  EXPECT_NE(r, swapped);
  // The shorter list matches the longer one up to its end, so the length must take part in the
  // comparison.
  SanctionsQueryResponse shorter;
  shorter.setSanctions(SanctionsQueryResponse::SanctionList{std::nullopt});
  EXPECT_NE(r, shorter);
}

TEST(SanctionsQueryResponseTest, HitCountComesFirstInTheHash) {
  SanctionsQueryResponse two;
  two.setHitCount(2);
  // Being combined first, the count is multiplied by 59 four more times: 2 * 12117361 = 24234722
  // above the hash of the empty response. The lowest count shifts that hash by 2^31, wrapped to 32
  // bits.
  EXPECT_EQ(two.hashCode(), 748142581);
  SanctionsQueryResponse min;
  min.setHitCount(INT32_MIN);
  EXPECT_EQ(min.hashCode(), -1423575789);
  EXPECT_EQ(min.toString(),
            "SanctionsQueryResponse(provider=null, sanctionsQueryRequest=null, hitCount=-2147483648, "
            "export=null, sanctions=null)");
  EXPECT_NE(two, SanctionsQueryResponse());
}

// Fills every field, and puts an absent entry after a real hit. Repeated calls give equal but
// separate responses, which the comparisons rely on.
SanctionsQueryResponse filled() {
  SanctionsQueryResponse r;
  r.setProvider("p");
  SanctionsQueryRequest q;
  q.setSearchParam("wholename");
  q.setSearchValue("Bob");
  r.setSanctionsQueryRequest(q);
  r.setHitCount(1);
  Export e;
  e.setGlobalFileId(7);
  e.setDescription("d");
  r.setExport(e);
  Sanction s;
  s.setId(5);
  s.setXml("<x/>");
  r.setSanctions(SanctionsQueryResponse::SanctionList{s, std::nullopt});
  return r;
}

TEST(SanctionsQueryResponseTest, CarriedRecordsTakePartInEqualityHashAndText) {
  const auto r = filled();
  EXPECT_EQ(r.hashCode(), -1194899509);
  EXPECT_EQ(r.toString(),
            "SanctionsQueryResponse(provider=p, sanctionsQueryRequest=SanctionsQueryRequest("
            "searchParam=wholename, searchValue=Bob), hitCount=1, export=Export(globalFileId=7, "
            "generationDate=null, description=d), sanctions=[Sanction(id=5, xml=<x/>), null])");
  const auto copy = filled();
  EXPECT_TRUE(r.equals(&copy));

  auto otherExportDate = filled();
  Export e = *otherExportDate.getExport();
  e.setGenerationDate(ZonedDateTime::of(2024, 10, 1, 10, 0, 0, 0, 0));
  otherExportDate.setExport(e);
  auto otherZone = filled();
  // The same instant as the date above, since 12:00 at two hours ahead is 10:00 UTC, yet the two
  // are unequal: offset and region count as well. The variable e was already handed to
  // otherExportDate, so this also relies on setExport storing a copy.
  e.setGenerationDate(ZonedDateTime::ofRegion(2024, 10, 1, 12, 0, 0, 0, 7200, "Europe/Paris"));
  otherZone.setExport(e);
  EXPECT_NE(otherExportDate, otherZone);
  EXPECT_NE(otherExportDate, r);

  auto otherRequest = filled();
  otherRequest.setSanctionsQueryRequest(SanctionsQueryRequest());
  EXPECT_NE(otherRequest, r);
  auto noRequest = filled();
  noRequest.setSanctionsQueryRequest(std::nullopt);
  // A request with no fields set is not the same as no request.
  EXPECT_NE(noRequest, otherRequest);
  auto otherCount = filled();
  otherCount.setHitCount(2);
  EXPECT_NE(otherCount, r);
  EXPECT_NE(otherCount.hashCode(), r.hashCode());
}

// Changing the request after it has been set must leave the response untouched, so the setter has
// to store a copy.
TEST(SanctionsQueryResponseTest, OwnsWhatItCarries) {
  SanctionsQueryResponse r;
  SanctionsQueryRequest q;
  q.setSearchValue("a");
  r.setSanctionsQueryRequest(q);
  q.setSearchValue("b");
  EXPECT_EQ(r.getSanctionsQueryRequest()->getSearchValue(), "a");
}

}  // namespace
}  // namespace tolva
