#pragma once

#include <map>
#include <string>

namespace tolva::terminal {

// What the process's console can do, found once at start-up.
class Terminal {
 public:
  // Looks at the standard streams and the environment's TERM.
  static Terminal detect(const std::map<std::string, std::string>& environment);
  // The same decision for given streams: whether input and output are terminals.
  static Terminal from(bool inputIsTerminal, bool outputIsTerminal,
                       const std::map<std::string, std::string>& environment);

  Terminal(bool interactive, bool styles) : interactive_(interactive), styles_(styles) {}

  // Standard input and output are both a terminal: read with line editing.
  bool interactive() const { return interactive_; }
  // Standard output is a terminal whose TERM is set and not "dumb": bold is shown.
  bool styles() const { return styles_; }
  // The clear-screen sequence; empty on a plain console.
  std::string clearSequence() const { return styles_ ? "\x1b[H\x1b[2J" : ""; }

 private:
  bool interactive_;
  bool styles_;
};

}  // namespace tolva::terminal
