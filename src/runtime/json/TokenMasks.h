#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolva::json {

// Two kinds of token are valid JSON that the tokeniser refuses: numbers beyond what a double
// holds (about 1.8e308), and strings holding a lone UTF-16 surrogate escape (\uD800 without
// its pair). An answer may carry either in a text field or in a member nobody reads. So
// before tokenising they are masked, each keeping its own length, so that every position
// (and every error message) stays the same: a huge number becomes "0" padded with spaces, a
// lone surrogate escape becomes \u003F. The original text of each masked token is kept by
// its ordinal among the document's tokens of its kind, for the reader to use instead.
class TokenMasks {
 public:
  // Masks every well-formed number outside strings that a double cannot hold, and every
  // lone surrogate escape inside strings.
  static TokenMasks maskIn(std::string& text);

  // The written text of the number token with this ordinal (0-based, in document order),
  // when it was masked.
  const std::string* originalNumber(std::size_t ordinal) const;

  // The original content (between the quotation marks, escapes undone, a lone surrogate in
  // its three-byte generalised UTF-8 form) of the string token with this ordinal (keys
  // included, 0-based, in document order), when it held a lone surrogate escape.
  const std::string* originalString(std::size_t ordinal) const;

  // `masked`, a piece of the masked text that starts at `offset`, with every masked span in
  // it put back as written (the same length).
  std::string unmasked(std::string_view masked, std::size_t offset) const;

 private:
  using Masked = std::vector<std::pair<std::size_t, std::string>>;  // by ascending ordinal
  static const std::string* find(const Masked& masked, std::size_t ordinal);

  Masked numbers_;
  Masked strings_;
  Masked spans_;  // each masked span's offset and written text, by ascending offset
};

}  // namespace tolva::json
