/*
 * Derives the console's abilities from isatty and TERM. Line editing needs terminals on both
 * sides, but styles look only at the output, so piped input can still give bold output.
 */
#include "runtime/terminal/Terminal.h"

#include <unistd.h>

namespace tolva::terminal {

Terminal Terminal::detect(const std::map<std::string, std::string>& environment) {
  return from(::isatty(STDIN_FILENO) != 0, ::isatty(STDOUT_FILENO) != 0, environment);
}

Terminal Terminal::from(bool inTty, bool outTty, const std::map<std::string, std::string>& environment) {
  auto term = environment.find("TERM");
  bool capable = term != environment.end() && !term->second.empty() && term->second != "dumb";
  return Terminal(inTty && outTty, outTty && capable);
}

}  // namespace tolva::terminal
