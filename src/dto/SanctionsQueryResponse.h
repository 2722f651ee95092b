#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dto/SanctionsQueryRequest.h"
#include "model/Export.h"
#include "model/Sanction.h"

namespace tolva {

// The screening service's answer. It owns the request, the export and the hits it carries.
class SanctionsQueryResponse {
 public:
  // The hits in the answer's order; an entry is absent where the answer's list held null.
  using SanctionList = std::vector<std::optional<Sanction>>;

  // An empty response: every field absent, the hit count 0.
  SanctionsQueryResponse() = default;

  const std::optional<std::string>& getProvider() const { return provider_; }
  const std::optional<SanctionsQueryRequest>& getSanctionsQueryRequest() const {
    return sanctionsQueryRequest_;
  }
  std::int32_t getHitCount() const { return hitCount_; }
  const std::optional<Export>& getExport() const { return export_; }
  const std::optional<SanctionList>& getSanctions() const { return sanctions_; }
  void setProvider(std::optional<std::string> provider) { provider_ = std::move(provider); }
  void setSanctionsQueryRequest(std::optional<SanctionsQueryRequest> request) {
    sanctionsQueryRequest_ = std::move(request);
  }
  void setHitCount(std::int32_t hitCount) { hitCount_ = hitCount; }
  void setExport(std::optional<Export> exportRecord) { export_ = std::move(exportRecord); }
  void setSanctions(std::optional<SanctionList> sanctions) { sanctions_ = std::move(sanctions); }

  // True when `other` is a response with the same field values; false when it is absent.
  bool equals(const SanctionsQueryResponse* other) const { return other && *this == *other; }
  // A value of any other type never equals a response.
  template <class Other>
  bool equals(const Other*) const { return false; }
  bool operator==(const SanctionsQueryResponse&) const = default;

  // The hash over hitCount first, then provider, sanctionsQueryRequest, export, sanctions.
  std::int32_t hashCode() const;
  // "SanctionsQueryResponse(provider=..., sanctionsQueryRequest=..., hitCount=..., export=...,
  // sanctions=[...])", absent values as null.
  std::string toString() const;

 private:
  std::optional<std::string> provider_;
  std::optional<SanctionsQueryRequest> sanctionsQueryRequest_;
  std::int32_t hitCount_ = 0;
  std::optional<Export> export_;
  std::optional<SanctionList> sanctions_;
};

}  // namespace tolva
