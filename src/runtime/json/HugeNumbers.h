#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tolva::json {

// Numbers beyond what a double holds (about 1.8e308) are valid JSON, and an answer may carry
// them in a text field or in a member nobody reads; the tokeniser, though, refuses them. So
// before tokenising they are masked: each becomes "0" padded with spaces to its own length,
// which keeps every position (and every error message) the same, and its text is kept here by
// its ordinal among the document's number tokens, for the reader to use instead of the 0.
class HugeNumbers {
 public:
  // Masks every well-formed number outside strings that a double cannot hold.
  static HugeNumbers maskIn(std::string& text);

  // The written text of the number token with this ordinal (0-based, in document order),
  // when it was masked.
  const std::string* originalOf(std::size_t ordinal) const;

  bool empty() const { return masked_.empty(); }

 private:
  std::vector<std::pair<std::size_t, std::string>> masked_;  // by ascending ordinal
};

}  // namespace tolva::json
