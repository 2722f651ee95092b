/*
 * Feeds both fields to the shared record builders; with both absent the hash is (1 * 59 + 43) * 59
 * + 43 = 6061.
 */
#include "dto/SanctionsQueryRequest.h"

#include "model/RecordHash.h"
#include "model/RecordText.h"

namespace tolva {

std::int32_t SanctionsQueryRequest::hashCode() const {
  return RecordHash().add(searchParam_).add(searchValue_).value();
}

std::string SanctionsQueryRequest::toString() const {
  return RecordText("SanctionsQueryRequest")
      .add("searchParam", searchParam_)
      .add("searchValue", searchValue_)
      .str();
}

}  // namespace tolva
