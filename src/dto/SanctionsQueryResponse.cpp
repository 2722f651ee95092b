/*
 * Feeds the five fields to the shared hash and text builders, which call the nested records' own
 * hashCode() and toString().
 */
#include "dto/SanctionsQueryResponse.h"

#include "model/RecordHash.h"
#include "model/RecordText.h"

namespace tolva {

// Each add multiplies the running hash by 59, so moving hitCount from first place would change the
// result.
std::int32_t SanctionsQueryResponse::hashCode() const {
  return RecordHash()
      .add(hitCount_)
      .add(provider_)
      .add(sanctionsQueryRequest_)
      .add(export_)
      .add(sanctions_)
      .value();
}

std::string SanctionsQueryResponse::toString() const {
  return RecordText("SanctionsQueryResponse")
      .add("provider", provider_)
      .add("sanctionsQueryRequest", sanctionsQueryRequest_)
      .add("hitCount", hitCount_)
      .add("export", export_)
      .add("sanctions", sanctions_)
      .str();
}

}  // namespace tolva
