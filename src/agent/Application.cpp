#include "agent/Application.h"

namespace tolva {

int Application::main(const std::vector<std::string>&) { return 0; }

}  // namespace tolva
