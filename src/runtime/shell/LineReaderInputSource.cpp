/*
 * Collects one input from the line reader, parsing the whole text again after each added line
 * until it is complete.
 */
#include "runtime/shell/LineReaderInputSource.h"

#include "runtime/shell/LineParser.h"

namespace tolva::shell {

using terminal::ReadResult;

InputEvent LineReaderInputSource::next() {
  std::string input;
  std::string prompt = prompt_();
  for (;;) {
    ReadResult read = reader_.readLine(prompt);
    if (read.kind == ReadResult::Kind::EndOfInput) return InputEvent::endShell();
    if (read.kind == ReadResult::Kind::Interrupted) {
      if (input.empty() && read.text.empty()) return InputEvent::endShell();
      return InputEvent::line({}, {});
    }
    input += read.text;
    ParsedLine parsed = LineParser::splitInteractive(input);
    if (!parsed.incomplete) {
      if (history_.add(input)) reader_.remember(history_.entries().back());
      return InputEvent::line(std::move(parsed.words), std::move(input));
    }
    input += '\n';
    prompt = kContinuationPrompt;
  }
}

}  // namespace tolva::shell
