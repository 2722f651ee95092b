#include "runtime/console/Console.h"

#include <iostream>
#include <string>

namespace tolva {

Console& Console::process() {
  // Every write reaches the process's standard output at once, as each printed line always
  // has: nothing is held back when the process ends abruptly, on a termination request.
  static Console console((std::cout.setf(std::ios::unitbuf), std::cout), std::cerr);
  return console;
}

void Console::println(std::string_view text) {
  std::string line;
  line.reserve(text.size() + kLineSeparator.size());
  line.append(text).append(kLineSeparator);
  *out_ << line;
}

void Console::print(std::string_view text) { *out_ << text; }

void Console::flush() { out_->flush(); }

void Console::errPrintln(std::string_view text) {
  out_->flush();
  *err_ << text << kLineSeparator;
  err_->flush();
}

void Console::errPrint(std::string_view text) {
  out_->flush();
  *err_ << text;
  err_->flush();
}

}  // namespace tolva
