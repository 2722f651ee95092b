#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolva::json {

// The exact value of a decimal number text such as -12.50e3, kept as its significant digits,
// so range checks and truncation never go through a binary floating-point value.
class DecimalNumber {
 public:
  // Reads [+-]digits[.digits][(e|E)[+-]digits], where either side of the point may be empty
  // but not both; nullopt when the text has another form.
  static std::optional<DecimalNumber> parse(std::string_view text);

  // The value cut toward zero, when the value itself (fraction included) lies within
  // [min, max]; nullopt when it lies outside.
  std::optional<std::int64_t> truncatedWithin(std::int64_t min, std::int64_t max) const;

  // The value as whole seconds and nanoseconds, both cut toward zero and carrying the
  // value's sign; nullopt when the seconds do not fit in 18 digits.
  std::optional<std::pair<std::int64_t, std::int64_t>> secondsAndNanos() const;

 private:
  // The magnitude's integer part when it has at most `maxDigits` digits, and whether any
  // digit below the point is not zero.
  std::optional<std::uint64_t> integerPart(std::int64_t maxDigits) const;
  bool hasFraction() const { return static_cast<std::int64_t>(digits_.size()) > point_; }

  bool negative_ = false;
  std::string digits_;       // significant digits, no leading or trailing zeros; empty for 0
  std::int64_t point_ = 0;   // the value is 0.<digits_> * 10^point_
};

}  // namespace tolva::json
