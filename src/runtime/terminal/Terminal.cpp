#include "runtime/terminal/Terminal.h"

#include <unistd.h>

namespace tolva::terminal {

Terminal Terminal::detect(const std::map<std::string, std::string>& environment) {
  bool outTty = ::isatty(STDOUT_FILENO) != 0;
  bool inTty = ::isatty(STDIN_FILENO) != 0;
  auto term = environment.find("TERM");
  bool capable = term != environment.end() && !term->second.empty() && term->second != "dumb";
  return Terminal(inTty && outTty, outTty && capable);
}

}  // namespace tolva::terminal
