#pragma once

#include <string>

namespace tolva::terminal {

// One call of a line reader.
struct ReadResult {
  enum class Kind { Line, Interrupted, EndOfInput };
  Kind kind = Kind::EndOfInput;
  std::string text;  // the line read, or the text that stood on the line at an interrupt
};

// Shows a prompt and reads one line.
class LineReader {
 public:
  virtual ~LineReader() = default;
  // Shows the prompt and reads one line. A signal that is to end the program is thrown
  // as SignalExit.
  virtual ReadResult readLine(const std::string& prompt) = 0;
  // Offers a kept line for recall (up-arrow); nothing on a plain console.
  virtual void remember(const std::string& line) { (void)line; }
};

}  // namespace tolva::terminal
