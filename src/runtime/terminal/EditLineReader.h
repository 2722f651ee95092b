#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/terminal/LineReader.h"

namespace tolva::terminal {

// Reads lines on a terminal with libedit: line editing, recall of earlier lines and
// completion. Its key input waits on the terminal and on the signal self-pipe together: an
// interrupt reaches it as its own key, so it can tell an empty line from one with text.
// One per process (libedit's readline interface is process-wide).
class EditLineReader : public LineReader {
 public:
  // Candidate words for the word being completed, given the line text before it.
  using Completer = std::function<std::vector<std::string>(const std::string& before)>;

  explicit EditLineReader(Completer completer);
  ~EditLineReader() override;

  ReadResult readLine(const std::string& prompt) override;
  void remember(const std::string& line) override;
};

}  // namespace tolva::terminal
