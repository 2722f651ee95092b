/*
 * Appends parts in call order, each call returning the object so that calls chain, and joins them
 * into one string.
 */
#include "runtime/shell/StyledText.h"

#include "runtime/console/Colors.h"

namespace tolva::shell {

StyledText& StyledText::plain(std::string text) {
  parts_.push_back({std::move(text), false});
  return *this;
}

StyledText& StyledText::bold(std::string text) {
  parts_.push_back({std::move(text), true});
  return *this;
}

std::string StyledText::render(bool styles) const {
  std::string out;
  for (const Part& part : parts_) {
    // An empty bold part gets no escape codes either.
    if (styles && part.bold && !part.text.empty()) {
      out += color::kBold;
      out += part.text;
      out += color::kReset;
    } else {
      out += part.text;
    }
  }
  return out;
}

}  // namespace tolva::shell
