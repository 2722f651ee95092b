#pragma once

#include <cstdint>
#include <string>

#include "runtime/failure/Failure.h"

namespace tolva {

// Raised when a date-time cannot exist: a field out of range, an impossible date, an offset
// beyond +-18:00, or a year outside -999999999..999999999.
class DateTimeFailure : public Failure {
 public:
  explicit DateTimeFailure(std::string message) : Failure("DateTimeException", std::move(message)) {}
};

// A date-time with an offset from UTC and a zone: a local date-time (proleptic Gregorian,
// nanosecond precision), the offset in seconds, and the zone, which is either the offset
// itself or a named region such as Europe/Paris. Two values are equal only when all three
// parts are equal, so the same instant seen in two zones gives two different values.
class ZonedDateTime {
 public:
  static constexpr std::int32_t kMinYear = -999999999;
  static constexpr std::int32_t kMaxYear = 999999999;
  static constexpr std::int32_t kMaxOffsetSeconds = 18 * 3600;

  // Midnight of 1970-01-01 in UTC.
  ZonedDateTime() = default;

  // The value with these fields whose zone is the offset itself. Throws DateTimeFailure when
  // a field is out of range or the date does not exist.
  static ZonedDateTime of(std::int32_t year, int month, int day, int hour, int minute, int second,
                          int nanoOfSecond, std::int32_t offsetSeconds);
  // The same with a named region as its zone (an empty region means the offset itself). The
  // region is taken as given: checking it against the time-zone database is the caller's.
  static ZonedDateTime ofRegion(std::int32_t year, int month, int day, int hour, int minute,
                                int second, int nanoOfSecond, std::int32_t offsetSeconds,
                                std::string region);
  // The instant `epochSecond` seconds and `nanoOfSecond` after 1970-01-01T00:00Z, in UTC.
  // Throws DateTimeFailure when the instant falls outside the supported years.
  static ZonedDateTime ofEpochSecondUtc(std::int64_t epochSecond, std::int64_t nanoOfSecond);

  std::int32_t getYear() const { return year_; }
  int getMonthValue() const { return month_; }
  int getDayOfMonth() const { return day_; }
  int getHour() const { return hour_; }
  int getMinute() const { return minute_; }
  int getSecond() const { return second_; }
  int getNano() const { return nano_; }
  std::int32_t getOffsetSeconds() const { return offsetSeconds_; }
  // The zone's id: the region's name, or the offset's text ("Z", "+02:00") when the zone is
  // the offset itself.
  std::string getZoneId() const;
  // True when the zone is the offset itself rather than a named region.
  bool isOffsetZone() const { return region_.empty(); }

  // Seconds from 1970-01-01T00:00Z to this instant (the nanoseconds not included).
  std::int64_t toEpochSecond() const;
  // The same instant in UTC, with the zero offset as its zone.
  ZonedDateTime toUtc() const;

  // The ISO-8601 text: 2024-10-01T10:00Z, 2024-10-01T10:00:00.500+02:00[Europe/Paris].
  std::string toString() const;
  // A hash that is equal for equal values.
  std::int32_t hashCode() const;

  bool operator==(const ZonedDateTime&) const = default;

 private:
  std::int32_t year_ = 1970;
  std::int8_t month_ = 1;
  std::int8_t day_ = 1;
  std::int8_t hour_ = 0;
  std::int8_t minute_ = 0;
  std::int8_t second_ = 0;
  std::int32_t nano_ = 0;
  std::int32_t offsetSeconds_ = 0;
  std::string region_;  // empty: the zone is the offset itself
};

// The offset's ISO text: "Z" for zero, else +hh:mm, with :ss when it has seconds.
std::string offsetText(std::int32_t offsetSeconds);

// Days from 1970-01-01 to the given proleptic Gregorian date (negative before it).
std::int64_t daysFromCivil(std::int64_t year, int month, int day);

// Whether the proleptic Gregorian year has 29 February.
bool isLeapYear(std::int64_t year);

// The number of days of a month (1-12) in the given year.
int lengthOfMonth(std::int64_t year, int month);

}  // namespace tolva
