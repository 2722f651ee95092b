/*
 * Supplies the fixed prompt text, ending in a space before the input.
 */
#include "agent/config/SpringShellConfig.h"

namespace tolva {

std::string SpringShellConfig::getPrompt() const { return "tolva:> "; }

}  // namespace tolva
