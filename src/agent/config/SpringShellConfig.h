#pragma once

#include <string>

#include "agent/config/ConfigurationObject.h"

namespace tolva {

// The shell's prompt configuration.
class SpringShellConfig : public ConfigurationObject {
 public:
  // The prompt shown before each line the interactive shell reads: "tolva:> ", unstyled.
  std::string getPrompt() const;
};

}  // namespace tolva
