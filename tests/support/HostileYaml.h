#pragma once

#include <string>

namespace tolva::test {

// 450 bytes whose aliases expand to 10^9 scalars: ten "lol" and eight levels of ten aliases
// of the level below.
inline std::string yamlAliasBomb() {
  std::string bomb = "a0: &a0 [lol, lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
  for (int level = 1; level <= 8; ++level) {
    const std::string previous = "*a" + std::to_string(level - 1);
    bomb += "a" + std::to_string(level) + ": &a" + std::to_string(level) + " [" + previous;
    for (int i = 1; i < 10; ++i) bomb += ", " + previous;
    bomb += "]\n";
  }
  return bomb;
}

}  // namespace tolva::test
