#include "runtime/console/Console.h"

#include <iostream>

namespace tolva {

Console& Console::process() {
  static Console console(std::cout, std::cerr);
  return console;
}

void Console::println(std::string_view text) {
  *out_ << text << kLineSeparator;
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
