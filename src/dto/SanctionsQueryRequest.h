#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tolva {

// One query to the screening service: the field list a value was selected by, and the value.
class SanctionsQueryRequest {
 public:
  // An empty request: both fields absent.
  SanctionsQueryRequest() = default;

  const std::optional<std::string>& getSearchParam() const { return searchParam_; }
  const std::optional<std::string>& getSearchValue() const { return searchValue_; }
  void setSearchParam(std::optional<std::string> searchParam) { searchParam_ = std::move(searchParam); }
  void setSearchValue(std::optional<std::string> searchValue) { searchValue_ = std::move(searchValue); }

  // True when `other` is a request with the same field values; false when it is absent.
  bool equals(const SanctionsQueryRequest* other) const { return other && *this == *other; }
  // A value of any other type never equals a request.
  template <class Other>
  bool equals(const Other*) const { return false; }
  bool operator==(const SanctionsQueryRequest&) const = default;

  // The hash over searchParam, searchValue.
  std::int32_t hashCode() const;
  // "SanctionsQueryRequest(searchParam=..., searchValue=...)", absent fields as null.
  std::string toString() const;

 private:
  std::optional<std::string> searchParam_;
  std::optional<std::string> searchValue_;
};

}  // namespace tolva
