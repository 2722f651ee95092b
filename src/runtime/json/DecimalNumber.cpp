/*
 * Splits decimal text into a sign, its significant digits and the place of the point, then answers
 * from those digits alone. parse builds the value, and both conversions take the whole part from
 * integerPart. For example, -12.50e3 becomes digits "125" with point 5, which is 0.125 * 10^5 =
 * 12500, negated.
 */
#include "runtime/json/DecimalNumber.h"

namespace tolva::json {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Beyond this the number of digits a value can have is already decided.
constexpr std::int64_t kExponentLimit = 1000000000;

}  // namespace

std::optional<DecimalNumber> DecimalNumber::parse(std::string_view text) {
  DecimalNumber n;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) n.negative_ = text[i++] == '-';
  const std::size_t intStart = i;
  while (i < text.size() && isDigit(text[i])) ++i;
  const std::size_t intDigits = i - intStart;
  std::string digits(text.substr(intStart, intDigits));
  if (i < text.size() && text[i] == '.') {
    const std::size_t fracStart = ++i;
    while (i < text.size() && isDigit(text[i])) ++i;
    digits.append(text.substr(fracStart, i - fracStart));
  }
  if (digits.empty()) return std::nullopt;
  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negativeExponent = text[i++] == '-';
    const std::size_t expStart = i;
    while (i < text.size() && isDigit(text[i])) {
      // Digits past the limit are still consumed but no longer counted, so the exponent stays
      // below 10^10 and cannot overflow.
      if (exponent < kExponentLimit) exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    if (i == expStart) return std::nullopt;
    if (negativeExponent) exponent = -exponent;
  }
  if (i != text.size()) return std::nullopt;

  std::int64_t point = static_cast<std::int64_t>(intDigits) + exponent;
  const std::size_t first = digits.find_first_not_of('0');
  // Zero keeps digits_ empty and point_ 0, though "-0" still sets negative_.
  if (first == std::string::npos) return n;  // zero
  // Each leading zero dropped moves the point left: 0.05 has digits "005" and point 1, then "5"
  // and point -1.
  point -= static_cast<std::int64_t>(first);
  const std::size_t last = digits.find_last_not_of('0');
  n.digits_ = digits.substr(first, last - first + 1);
  n.point_ = point;
  return n;
}

std::optional<std::uint64_t> DecimalNumber::integerPart(std::int64_t maxDigits) const {
  if (digits_.empty() || point_ <= 0) return 0;
  if (point_ > maxDigits) return std::nullopt;
  std::uint64_t value = 0;
  // Places beyond the stored digits count as 0, so "125" with point 5 gives 12500.
  for (std::int64_t k = 0; k < point_; ++k) {
    const auto index = static_cast<std::size_t>(k);
    value = value * 10 + (index < digits_.size() ? static_cast<std::uint64_t>(digits_[index] - '0') : 0);
  }
  return value;
}

std::optional<std::int64_t> DecimalNumber::truncatedWithin(std::int64_t min, std::int64_t max) const {
  // 19 digits hold every magnitude up to 2^63 without overflowing 64 unsigned bits.
  const auto magnitude = integerPart(19);
  if (!magnitude) return std::nullopt;
  // Adding 1 before negating avoids overflow when min is the lowest 64-bit value, whose magnitude
  // is 2^63.
  const std::uint64_t limit =
      negative_ ? static_cast<std::uint64_t>(-(min + 1)) + 1 : static_cast<std::uint64_t>(max);
  // A fraction on top of the limit is already outside: 2147483647.5 does not fit a 32-bit range.
  if (*magnitude > limit || (*magnitude == limit && hasFraction())) return std::nullopt;
  if (!negative_) return static_cast<std::int64_t>(*magnitude);
  // A magnitude of 2^63 does not fit the signed type, so 1 is taken off before the cast and again
  // after negating.
  return *magnitude == 0 ? 0 : -static_cast<std::int64_t>(*magnitude - 1) - 1;
}

std::optional<std::pair<std::int64_t, std::int64_t>> DecimalNumber::secondsAndNanos() const {
  const auto seconds = integerPart(18);
  if (!seconds) return std::nullopt;
  std::int64_t nanos = 0;
  // Takes the nine places after the point; places before the first or after the last stored digit
  // are 0. For 1.5 this gives 500000000.
  for (std::int64_t k = point_; k < point_ + 9; ++k) {
    const int digit = k >= 0 && k < static_cast<std::int64_t>(digits_.size())
                          ? digits_[static_cast<std::size_t>(k)] - '0'
                          : 0;
    nanos = nanos * 10 + digit;
  }
  const std::int64_t sign = negative_ ? -1 : 1;
  return std::make_pair(sign * static_cast<std::int64_t>(*seconds), sign * nanos);
}

}  // namespace tolva::json
