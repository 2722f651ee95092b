#pragma once

#include <functional>
#include <string>

#include "runtime/shell/InputSource.h"
#include "runtime/terminal/History.h"
#include "runtime/terminal/LineReader.h"

namespace tolva::shell {

// The interactive run's input: asks for the prompt before each line, reads it, continues
// an incomplete line (open quote, trailing backslash) on further lines, keeps the history
// and splits the input with the interactive rules. An interrupt on an empty line and the
// end of the input end the shell; an interrupt with text drops the text.
class LineReaderInputSource : public InputSource {
 public:
  LineReaderInputSource(terminal::LineReader& reader, terminal::History& history,
                        std::function<std::string()> prompt)
      : reader_(reader), history_(history), prompt_(std::move(prompt)) {}

  InputEvent next() override;

  // Shown while an incomplete line is continued.
  static constexpr const char* kContinuationPrompt = "> ";

 private:
  terminal::LineReader& reader_;
  terminal::History& history_;
  std::function<std::string()> prompt_;
};

}  // namespace tolva::shell
