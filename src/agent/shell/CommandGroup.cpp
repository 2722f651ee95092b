/*
 * Splits a class name into words in one pass, judging each upper-case letter by its neighbours.
 */
#include "agent/shell/CommandGroup.h"

#include <cctype>

namespace tolva {

std::string groupNameOf(std::string_view name) {
  auto upper = [](char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; };
  auto lower = [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; };
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (i > 0 && upper(c)) {
      bool afterLower = lower(name[i - 1]);
      // In "HTTPServer" only the S has a capital before and a small letter after.
      bool endsAcronym = upper(name[i - 1]) && i + 1 < name.size() && lower(name[i + 1]);
      if (afterLower || endsAcronym) out += ' ';
    }
    out += c;
  }
  return out;
}

}  // namespace tolva
