#pragma once

#include "runtime/failure/Failure.h"

namespace tolva {

class ComponentContainer;

// What the container's configuration objects (application, mxConfig, springShellConfig,
// tolvaConfig) have in common: each receives the container once, while it is initialised.
class ConfigurationObject {
 public:
  // Called by the container once, before any other component receives the object.
  void setBeanFactory(ComponentContainer& container) { container_ = &container; }
  // The container, or nullptr for an object made outside of it.
  ComponentContainer* getBeanFactory() const { return container_; }

 protected:
  ConfigurationObject() = default;
  ~ConfigurationObject() = default;

 private:
  ComponentContainer* container_ = nullptr;
};

}  // namespace tolva
