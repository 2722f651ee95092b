#pragma once

#include <functional>
#include <string>

#include "runtime/terminal/LineReader.h"

namespace tolva::terminal {

// Reads lines as a pipe or file delivers them, showing the prompt before each read. It
// waits on the input and on the signal self-pipe together, so an interrupt or termination
// signal ends the wait (as SignalExit). An input that cannot be read fails once (an
// IOException naming the system's reason); after that the input has ended.
class PlainLineReader : public LineReader {
 public:
  // fd: the input; writePrompt: writes and flushes the prompt.
  PlainLineReader(int fd, std::function<void(const std::string&)> writePrompt)
      : fd_(fd), writePrompt_(std::move(writePrompt)) {}

  ReadResult readLine(const std::string& prompt) override;

 private:
  // Fills the buffer with more input; false at the end of the input.
  bool fill();
  // Ends the input and throws the failure for the error number.
  [[noreturn]] void failInput(int error);

  int fd_;
  std::function<void(const std::string&)> writePrompt_;
  std::string buffer_;
  bool ended_ = false;
};

}  // namespace tolva::terminal
