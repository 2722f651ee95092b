#pragma once

#include <string>
#include <vector>

namespace tolva {

// The program: start-up, the shell run, the exit status.
class Application {
 public:
  // Runs the program with its command-line arguments (without the program name) and
  // returns the process's exit status.
  static int main(const std::vector<std::string>& args);
};

}  // namespace tolva
