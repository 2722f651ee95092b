/*
 * Parses strictly from left to right with one cursor: date, T, time, offset, optional bracketed
 * zone, then the end of the text. The syntax steps fail at the cursor's position, so the error
 * names the index where reading stopped. Date and time ranges are left to ZonedDateTime::ofRegion,
 * whose failure is thrown again with the text put in front. The zone id is looked up before that,
 * so an unknown zone is reported ahead of an impossible date.
 */
#include "runtime/time/IsoDateTimeParser.h"

#include <cstdint>

namespace tolva {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A cursor over the text that reports the first position it cannot read.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool atEnd() const { return pos_ == text_.size(); }
  bool peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
  bool accept(char c) {
    if (!peek(c)) return false;
    ++pos_;
    return true;
  }
  void expect(char c) {
    if (!accept(c)) fail();
  }
  // Exactly `count` digits.
  int digits(int count) {
    int value = 0;
    for (int k = 0; k < count; ++k) {
      // pos_ moves only past digits, so a failure names the first character that is not one.
      if (pos_ >= text_.size() || !isDigit(text_[pos_])) fail();
      value = value * 10 + (text_[pos_++] - '0');
    }
    return value;
  }
  // Between `min` and `max` digits, as many as stand there; returns the count in `count`.
  std::int64_t digitRun(int min, int max, int& count) {
    std::int64_t value = 0;
    count = 0;
    // Stops at max without failing; a further digit is left for the next step to refuse. The
    // callers pass at most 9, which also keeps the value within 32 bits.
    while (count < max && pos_ < text_.size() && isDigit(text_[pos_])) {
      value = value * 10 + (text_[pos_++] - '0');
      ++count;
    }
    if (count < min) fail();
    return value;
  }
  std::size_t position() const { return pos_; }
  std::string_view rest() const { return text_.substr(pos_); }
  void skipTo(std::size_t pos) { pos_ = pos; }
  [[noreturn]] void fail() const {
    throw DateTimeFailure("Text '" + std::string(text_) + "' could not be parsed at index " +
                          std::to_string(pos_));
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

std::int64_t readYear(Cursor& in) {
  int count = 0;
  if (in.accept('+')) {
    // The plus sign requires at least five digits: "+2024" fails, "+12024" is 12024.
    const std::int64_t year = in.digitRun(5, 9, count);
    return year;
  }
  if (in.accept('-')) {
    const std::int64_t year = in.digitRun(4, 9, count);
    // Refuses "-0000": zero has no negative form.
    if (year == 0) in.fail();
    return -year;
  }
  return in.digits(4);
}

std::int32_t readOffset(Cursor& in) {
  if (in.accept('Z')) return 0;
  // Peeked before the sign is consumed, and applied to the whole total at the end: "-05:30" gives
  // -(18000 + 1800) = -19800.
  const bool negative = in.peek('-');
  if (!in.accept('+') && !in.accept('-')) in.fail();
  const int hours = in.digits(2);
  int minutes = 0, seconds = 0;
  if (in.accept(':')) {
    minutes = in.digits(2);
    if (in.accept(':')) seconds = in.digits(2);
  } else if (in.rest().size() >= 2 && isDigit(in.rest()[0])) {
    // hhmm without the colon: only where the text ends or the bracketed zone follows.
    const std::size_t at = in.position();
    minutes = in.digits(2);
    if (!in.atEnd() && !in.peek('[')) {
      // Goes back so that the error points at the first minute digit, not behind the minutes.
      in.skipTo(at);
      in.fail();
    }
  }
  if (hours > 18 || minutes > 59 || seconds > 59) in.fail();
  const std::int32_t total = hours * 3600 + minutes * 60 + seconds;
  if (total > ZonedDateTime::kMaxOffsetSeconds) in.fail();
  return negative ? -total : total;
}

}  // namespace

ZonedDateTime IsoDateTimeParser::parse(std::string_view text) const {
  Cursor in(text);
  const std::int64_t year = readYear(in);
  in.expect('-');
  const int month = in.digits(2);
  in.expect('-');
  const int day = in.digits(2);
  in.expect('T');
  const int hour = in.digits(2);
  in.expect(':');
  const int minute = in.digits(2);
  int second = 0;
  int nano = 0;
  if (in.accept(':')) {
    second = in.digits(2);
    if (in.accept('.')) {
      int count = 0;
      nano = static_cast<int>(in.digitRun(1, 9, count));
      // Scales the digits to nanoseconds: ".5" has count 1 and is multiplied by ten eight times,
      // giving 500000000.
      for (; count < 9; ++count) nano *= 10;
    }
  }
  const std::int32_t offset = readOffset(in);
  std::string region;
  if (in.accept('[')) {
    const std::size_t close = in.rest().find(']');
    // close counts from the character after the opening bracket, so 0 means empty brackets.
    if (close == std::string_view::npos || close == 0) in.fail();
    region = std::string(in.rest().substr(0, close));
    if (!isKnownZoneId(region, zoneInfoDir_)) {
      throw DateTimeFailure("Text '" + std::string(text) +
                            "' could not be parsed: Unknown time-zone ID: " + region);
    }
    in.skipTo(in.position() + close + 1);
  }
  if (!in.atEnd()) in.fail();
  try {
    return ZonedDateTime::ofRegion(static_cast<std::int32_t>(year), month, day, hour, minute,
                                   second, nano, offset, std::move(region));
  } catch (const DateTimeFailure& e) {
    throw DateTimeFailure("Text '" + std::string(text) + "' could not be parsed: " +
                          e.message().value_or(""));
  }
}

}  // namespace tolva
