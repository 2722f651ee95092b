/*
 * Holds a local date and time with an offset and an optional region, and converts it to and from
 * epoch seconds. The factories here end in ofRegion, which checks date, time and offset before a
 * value is built, so the calculations and the formatting can rely on valid ranges. daysFromCivil
 * and civilFromDays are inverse day counts with 1970-01-01 as day 0; toEpochSecond and
 * ofEpochSecondUtc build on them, and toUtc chains those two.
 */
#include "runtime/time/ZonedDateTime.h"

#include <cstdio>

namespace tolva {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

void require(bool ok, const char* what, std::int64_t value) {
  if (!ok) {
    throw DateTimeFailure(std::string("Invalid value for ") + what + ": " + std::to_string(value));
  }
}

struct Civil {
  std::int64_t year;
  int month;
  int day;
};

Civil civilFromDays(std::int64_t days) {
  // Moves day 0 to 0000-03-01. With years starting in March, the leap day is the last day of a
  // year and does not shift any month.
  days += 719468;
  // A 400-year era has 146097 days. Subtracting 146096 first makes the division round down for
  // negative values: -1 gives era -1, not 0.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  // Takes out the leap days before dividing by 365. On the era's last day, 146096, this is (146096
  // - 100 + 4 - 1) / 365 = 399; without the last term it would be 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, and five of them take 153 days. Day 31 gives (155 + 2) / 153 =
  // 1, which is April, and the next line gives day 31 - 31 + 1 = 1.
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close a March-based year, so their calendar year is one later.
  return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // C++ division rounds toward zero; this corrects it, so -1 / 86400 gives -1 and the second of
  // the day becomes 86399.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

void appendTwoDigits(std::string& out, int value) {
  out += static_cast<char>('0' + value / 10);
  out += static_cast<char>('0' + value % 10);
}

}  // namespace

bool isLeapYear(std::int64_t year) {
  return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0);
}

int lengthOfMonth(std::int64_t year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && isLeapYear(year)) return 29;
  // month must be 1 to 12 here; ofRegion checks it before calling.
  return kDays[month - 1];
}

std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yoe = year - era * 400;
  // Traced for 1970-01-01: year 1969, era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 -
  // 719468 = 0.
  const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

ZonedDateTime ZonedDateTime::of(std::int32_t year, int month, int day, int hour, int minute,
                                int second, int nanoOfSecond, std::int32_t offsetSeconds) {
  return ofRegion(year, month, day, hour, minute, second, nanoOfSecond, offsetSeconds, "");
}

ZonedDateTime ZonedDateTime::ofRegion(std::int32_t year, int month, int day, int hour, int minute,
                                      int second, int nanoOfSecond, std::int32_t offsetSeconds,
                                      std::string region) {
  require(year >= kMinYear && year <= kMaxYear, "Year", year);
  require(month >= 1 && month <= 12, "MonthOfYear", month);
  require(day >= 1 && day <= 31, "DayOfMonth", day);
  if (day > lengthOfMonth(year, month)) {
    throw DateTimeFailure("Invalid date: day " + std::to_string(day) + " of month " +
                          std::to_string(month) + " in year " + std::to_string(year));
  }
  require(hour >= 0 && hour <= 23, "HourOfDay", hour);
  require(minute >= 0 && minute <= 59, "MinuteOfHour", minute);
  require(second >= 0 && second <= 59, "SecondOfMinute", second);
  require(nanoOfSecond >= 0 && nanoOfSecond <= 999999999, "NanoOfSecond", nanoOfSecond);
  require(offsetSeconds >= -kMaxOffsetSeconds && offsetSeconds <= kMaxOffsetSeconds,
          "OffsetSeconds", offsetSeconds);
  ZonedDateTime v;
  v.year_ = year;
  v.month_ = static_cast<std::int8_t>(month);
  v.day_ = static_cast<std::int8_t>(day);
  v.hour_ = static_cast<std::int8_t>(hour);
  v.minute_ = static_cast<std::int8_t>(minute);
  v.second_ = static_cast<std::int8_t>(second);
  v.nano_ = nanoOfSecond;
  v.offsetSeconds_ = offsetSeconds;
  v.region_ = std::move(region);
  return v;
}

ZonedDateTime ZonedDateTime::ofEpochSecondUtc(std::int64_t epochSecond, std::int64_t nanoOfSecond) {
  // Normalise the nanoseconds into 0..999999999 first, carrying into the seconds.
  const std::int64_t carry = floorDiv(nanoOfSecond, 1000000000);
  const std::int64_t minSecond = daysFromCivil(kMinYear, 1, 1) * kSecondsPerDay;
  const std::int64_t maxSecond = (daysFromCivil(kMaxYear, 12, 31) + 1) * kSecondsPerDay - 1;
  // The carry is moved to the limits' side, because adding it to an extreme epochSecond could
  // overflow before the test.
  if (epochSecond < minSecond - carry || epochSecond > maxSecond - carry) {
    throw DateTimeFailure("Instant exceeds minimum or maximum instant");
  }
  epochSecond += carry;
  // For nanoOfSecond -1 the carry is -1, which leaves 999999999.
  const int nano = static_cast<int>(nanoOfSecond - carry * 1000000000);
  const std::int64_t days = floorDiv(epochSecond, kSecondsPerDay);
  const std::int64_t secondOfDay = epochSecond - days * kSecondsPerDay;
  const Civil c = civilFromDays(days);
  return of(static_cast<std::int32_t>(c.year), c.month, c.day,
            static_cast<int>(secondOfDay / 3600), static_cast<int>(secondOfDay / 60 % 60),
            static_cast<int>(secondOfDay % 60), nano, 0);
}

std::int64_t ZonedDateTime::toEpochSecond() const {
  // The offset is subtracted to reach UTC: 02:00 at +7200 counts as 00:00.
  return daysFromCivil(year_, month_, day_) * kSecondsPerDay + hour_ * 3600 + minute_ * 60 +
         second_ - offsetSeconds_;
}

// Throws DateTimeFailure when the offset moves the instant past the first or last year.
ZonedDateTime ZonedDateTime::toUtc() const { return ofEpochSecondUtc(toEpochSecond(), nano_); }

std::string ZonedDateTime::getZoneId() const {
  return region_.empty() ? offsetText(offsetSeconds_) : region_;
}

std::string offsetText(std::int32_t offsetSeconds) {
  if (offsetSeconds == 0) return "Z";
  std::string out(1, offsetSeconds < 0 ? '-' : '+');
  // The sign is written separately, so -1800 gives "-00:30" although its hour part is 0.
  const std::int32_t total = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
  appendTwoDigits(out, total / 3600);
  out += ':';
  appendTwoDigits(out, total / 60 % 60);
  if (total % 60 != 0) {
    out += ':';
    appendTwoDigits(out, total % 60);
  }
  return out;
}

std::string ZonedDateTime::toString() const {
  std::string out;
  char buf[16];
  // Widened before negating, as the lowest 32-bit value has no positive counterpart.
  const std::int64_t absYear = year_ < 0 ? -static_cast<std::int64_t>(year_) : year_;
  if (year_ < 0) {
    out += '-';
  } else if (year_ > 9999) {
    out += '+';
  }
  std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(absYear));
  out += buf;
  out += '-';
  appendTwoDigits(out, month_);
  out += '-';
  appendTwoDigits(out, day_);
  out += 'T';
  appendTwoDigits(out, hour_);
  out += ':';
  appendTwoDigits(out, minute_);
  // A fraction needs the seconds in front of it, so they are written as "00" when only the
  // nanoseconds are set.
  if (second_ != 0 || nano_ != 0) {
    out += ':';
    appendTwoDigits(out, second_);
  }
  if (nano_ != 0) {
    // The fewest of 3, 6 or 9 digits that hold the fraction exactly.
    if (nano_ % 1000000 == 0) {
      std::snprintf(buf, sizeof buf, ".%03d", nano_ / 1000000);
    } else if (nano_ % 1000 == 0) {
      std::snprintf(buf, sizeof buf, ".%06d", nano_ / 1000);
    } else {
      std::snprintf(buf, sizeof buf, ".%09d", nano_);
    }
    out += buf;
  }
  out += offsetText(offsetSeconds_);
  if (!region_.empty()) {
    out += '[';
    out += region_;
    out += ']';
  }
  return out;
}

std::int32_t ZonedDateTime::hashCode() const {
  std::uint32_t h = static_cast<std::uint32_t>(year_);
  for (std::uint32_t part : {static_cast<std::uint32_t>(month_), static_cast<std::uint32_t>(day_),
                             static_cast<std::uint32_t>(hour_), static_cast<std::uint32_t>(minute_),
                             static_cast<std::uint32_t>(second_), static_cast<std::uint32_t>(nano_),
                             static_cast<std::uint32_t>(offsetSeconds_)}) {
    // Unsigned arithmetic wraps on overflow, which signed arithmetic does not define.
    h = 31u * h + part;
  }
  for (unsigned char c : region_) h = 31u * h + c;
  return static_cast<std::int32_t>(h);
}

}  // namespace tolva
