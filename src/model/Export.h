#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "runtime/time/ZonedDateTime.h"

namespace tolva {

// The published data set an answer refers to.
class Export {
 public:
  // An empty export: every field absent.
  Export() = default;

  const std::optional<std::int64_t>& getGlobalFileId() const { return globalFileId_; }
  const std::optional<ZonedDateTime>& getGenerationDate() const { return generationDate_; }
  const std::optional<std::string>& getDescription() const { return description_; }
  void setGlobalFileId(std::optional<std::int64_t> globalFileId) { globalFileId_ = globalFileId; }
  void setGenerationDate(std::optional<ZonedDateTime> generationDate) {
    generationDate_ = std::move(generationDate);
  }
  void setDescription(std::optional<std::string> description) { description_ = std::move(description); }

  // True when `other` is an export with the same field values; false when it is absent.
  bool equals(const Export* other) const { return other && *this == *other; }
  // A value of any other type never equals an export.
  template <class Other>
  bool equals(const Other*) const { return false; }
  bool operator==(const Export&) const = default;

  // The hash over globalFileId, generationDate, description.
  std::int32_t hashCode() const;
  // "Export(globalFileId=..., generationDate=..., description=...)", absent fields as null.
  std::string toString() const;

 private:
  std::optional<std::int64_t> globalFileId_;
  std::optional<ZonedDateTime> generationDate_;
  std::optional<std::string> description_;
};

}  // namespace tolva
