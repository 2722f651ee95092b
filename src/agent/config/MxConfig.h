#pragma once

#include "agent/config/ConfigurationObject.h"
#include "agent/config/FieldListMap.h"

namespace tolva {

// The bound field-list settings (prefix tolva.mx-configs): empty when made, filled once at
// start-up by the settings binding, read by the screening for every message.
class MxConfig : public ConfigurationObject {
 public:
  MxConfig() = default;

  // The field lists in visiting order; the same map for the object's whole life.
  FieldListMap& getList() { return list_; }
  const FieldListMap& getList() const { return list_; }

 private:
  FieldListMap list_;
};

}  // namespace tolva
