#pragma once

#include <string>

namespace tolva {

// The shell's prompt configuration.
class SpringShellConfig {
 public:
  // The prompt shown before each line the interactive shell reads: "tolva:> ", unstyled.
  std::string getPrompt() const;
};

}  // namespace tolva
