/*
 * Drops the program name and returns the application's result as exit status.
 */
#include <string>
#include <vector>

#include "agent/Application.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return tolva::Application::main(args);
}
