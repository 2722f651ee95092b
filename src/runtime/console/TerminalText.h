#pragma once

#include <string>
#include <string_view>

namespace tolva {

// Whether a text keeps its line breaks when shown.
enum class LineBreaks {
  // Line feed and carriage return are escaped like any other control: names and values.
  Escaped,
  // A line feed, and a carriage return right before one, stay: texts that are multi-line by nature.
  Kept,
};

// Text that came from outside (message files, file names, the service's answers) as it may
// reach the terminal: every control character (C0, DEL, C1) becomes a visible escape such as
// \u001B, so that only the program's own colour sequences drive the terminal; tab stays. A lone
// UTF-16 surrogate, which the answer reader keeps in its generalised UTF-8 form, cannot be
// written in UTF-8 and shows as "?"; other ill-formed bytes show as U+FFFD.
std::string terminalText(std::string_view text, LineBreaks lineBreaks = LineBreaks::Escaped);

}  // namespace tolva
