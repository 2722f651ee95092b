#pragma once

#include <string>
#include <vector>

namespace tolva::shell {

// What an input source gives the shell loop on each request.
struct InputEvent {
  enum class Kind {
    Line,      // one input: its words and raw text
    EndShell,  // end the shell (an interrupt on an empty line, the end of the input)
    NoneLeft,  // nothing more to read (after the one-shot line, at the end of a script)
  };
  Kind kind = Kind::NoneLeft;
  std::vector<std::string> words;
  std::string raw;

  static InputEvent line(std::vector<std::string> words, std::string raw) {
    return {Kind::Line, std::move(words), std::move(raw)};
  }
  static InputEvent endShell() { return {Kind::EndShell, {}, {}}; }
  static InputEvent noneLeft() { return {Kind::NoneLeft, {}, {}}; }
};

// Where the shell loop's lines come from: the line reader, the one-shot line, a script.
// A failure thrown by next() is reported and the loop asks again.
class InputSource {
 public:
  virtual ~InputSource() = default;
  // The next input.
  virtual InputEvent next() = 0;
};

// Yields one line, then reports that no input is left: the one-shot run.
class SingleLineInput : public InputSource {
 public:
  SingleLineInput(std::vector<std::string> words, std::string raw)
      : words_(std::move(words)), raw_(std::move(raw)) {}

  InputEvent next() override {
    if (done_) return InputEvent::noneLeft();
    done_ = true;
    return InputEvent::line(words_, raw_);
  }

 private:
  std::vector<std::string> words_;
  std::string raw_;
  bool done_ = false;
};

}  // namespace tolva::shell
