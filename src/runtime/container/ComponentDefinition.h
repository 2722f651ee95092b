#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

namespace tolva {

class ComponentContainer;

// How the container makes one named component. Held type-erased; ComponentContainer::define
// builds it from typed functions.
struct ComponentDefinition {
  using Supplier = std::function<std::shared_ptr<void>(ComponentContainer&)>;
  using Step = std::function<void(ComponentContainer&, void*)>;

  std::string name;
  std::type_index type = typeid(void);
  // Makes the object; may obtain constructor collaborators from the container.
  Supplier supplier;
  // Set when a configuration object's factory operation of this name makes the component:
  // while the supplier runs, the container's current-factory-method mark names it.
  std::string factoryMethod;
  // Run right after the supplier, in order: each sets one named field of the new object.
  std::vector<std::pair<std::string, Step>> fields;
  // Run after the injection, before any other component receives the object.
  Step initialise;
  // Run once when the container closes.
  std::function<void(void*)> destroy;
  // Made on first request rather than at start-up.
  bool lazy = false;
  // Made anew for every request, never held nor destroyed by the container.
  bool prototype = false;
};

}  // namespace tolva
