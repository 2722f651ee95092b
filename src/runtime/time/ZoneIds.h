#pragma once

#include <string>
#include <string_view>

namespace tolva {

// Where the system's time-zone database lives.
inline constexpr const char* kSystemZoneInfoDir = "/usr/share/zoneinfo";

// Whether `id` is an offset id: "Z"; a sign with h, hh, hh:mm, hhmm, hh:mm:ss or hhmmss
// (at most 18 hours, minutes and seconds below 60); or "UTC", "GMT", "UT" alone or followed
// by such a signed offset.
bool isOffsetZoneId(std::string_view id);

// Whether `id` names a zone: an offset id, or a region (letters, digits, "/", "_", "+", "-",
// starting with a letter) whose file under `zoneInfoDir` is a compiled tz file. The id never
// leaves that directory: absolute paths, empty parts and dots are refused before any look-up.
bool isKnownZoneId(std::string_view id, const std::string& zoneInfoDir = kSystemZoneInfoDir);

}  // namespace tolva
