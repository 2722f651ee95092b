#pragma once

#include <string>
#include <string_view>

#include "runtime/time/ZoneIds.h"
#include "runtime/time/ZonedDateTime.h"

namespace tolva {

// Reads an ISO-8601 date-time with an offset:
//   date "T" hh:mm[:ss[.fraction of 1-9 digits]] offset ["[" zone id "]"]
// where the date is yyyy-MM-dd (a year above 9999 as "+" and 5-9 digits, a negative year as
// "-" and 4-9 digits) and the offset is "Z", or a sign with hh, hh:mm or hh:mm:ss, or with
// hhmm when the text ends there or the bracketed zone follows. A bracketed id must be a known
// zone or offset id; it becomes the value's region as written and does not change the instant.
class IsoDateTimeParser {
 public:
  explicit IsoDateTimeParser(std::string zoneInfoDir = kSystemZoneInfoDir)
      : zoneInfoDir_(std::move(zoneInfoDir)) {}

  // The value the text denotes. Throws DateTimeFailure ("Text '...' could not be parsed ...")
  // for any other form, an impossible date or time, or an unknown zone id.
  ZonedDateTime parse(std::string_view text) const;

 private:
  std::string zoneInfoDir_;
};

}  // namespace tolva
