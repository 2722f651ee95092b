#pragma once

#include <string>
#include <vector>

namespace tolva::shell {

// A text in which parts may be bold: what help and version return. It prints with its
// styles on a terminal that supports them and as plain text elsewhere.
class StyledText {
 public:
  // Appends plain text.
  StyledText& plain(std::string text);
  // Appends bold text.
  StyledText& bold(std::string text);

  // The text with ESC[1m ... ESC[0m around bold parts when styles is true, else plain.
  std::string render(bool styles) const;

 private:
  struct Part {
    std::string text;
    bool bold;
  };
  std::vector<Part> parts_;
};

}  // namespace tolva::shell
