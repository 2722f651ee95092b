#pragma once

#include <ostream>
#include <string_view>

namespace tolva {

// The platform's line separator, written after every printed line.
inline constexpr std::string_view kLineSeparator = "\n";

// The program's standard output and standard error writers. Text is UTF-8 bytes, written
// as given. Standard output is flushed before anything goes to standard error, so the two
// streams interleave in the order the program wrote them. Components receive a Console
// so that tests can capture what they print.
class Console {
 public:
  Console(std::ostream& out, std::ostream& err) : out_(&out), err_(&err) {}

  // The process's own streams.
  static Console& process();

  // One line on standard output: the text and the line separator.
  void println(std::string_view text);
  // Text on standard output, no line separator.
  void print(std::string_view text);
  void flush();

  // One line on standard error, flushed at once.
  void errPrintln(std::string_view text);
  // Text on standard error, flushed at once.
  void errPrint(std::string_view text);

  std::ostream& out() { return *out_; }
  std::ostream& err() { return *err_; }

 private:
  std::ostream* out_;
  std::ostream* err_;
};

}  // namespace tolva
