#pragma once

#include <istream>

#include "runtime/shell/InputSource.h"

namespace tolva::shell {

// Reads a script's lines: a line ending in a backslash (and optional whitespace) continues
// on the next line with one blank in its place; each collected text is split with the
// interactive rules, and one that ends inside a quote fails with "Missing closing quote".
class ScriptInputSource : public InputSource {
 public:
  explicit ScriptInputSource(std::istream& in) : in_(in) {}

  InputEvent next() override;

 private:
  std::istream& in_;
};

}  // namespace tolva::shell
