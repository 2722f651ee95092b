#pragma once

#include <memory>
#include <vector>

#include "agent/Application.h"
#include "agent/config/FieldListMap.h"
#include "runtime/console/Console.h"
#include "runtime/container/ComponentContainer.h"

namespace tolva {

class Settings;

// The program's components, their names and their fixed order, registered by straight-line
// code. Making them (createAll) follows that order, each collaborator made on demand first:
// application, a new restClientBuilder, tolvaClient, mxConfig (bound), springShellConfig,
// tolvaConfig, mxAnalyser with mxUtil made for it, tolvaShell with xmlUtil made for it,
// entityMapper, networkUtil.
class ComponentRegistry {
 public:
  // Registers every definition; mxConfig receives `fieldLists` (as bindFieldLists gives them)
  // when it is initialised. `settings` and `console` must outlive the container.
  static void registerBeanDefinitions(ComponentContainer& container, const Settings& settings,
                                      std::vector<FieldListMap::Entry> fieldLists, Console& console);

  // Registers, makes and wires every component; the result owns them and hands the shell
  // the commands of the command components. Fails when a component cannot be made.
  static std::unique_ptr<ProgramComponents> start(const Settings& settings,
                                                  std::vector<FieldListMap::Entry> fieldLists, Console& console);
};

}  // namespace tolva
