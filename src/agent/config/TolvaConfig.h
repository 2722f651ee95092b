#pragma once

#include <memory>

#include "agent/config/ConfigurationObject.h"
#include "runtime/console/Console.h"

namespace tolva {

class EntityMapper;
class MxUtil;
class NetworkUtil;
class XmlUtil;

// Declares the utility components, one factory operation each. Through the container's
// tolvaConfig object a call hands out the container's single instance; the real factory runs
// only while the container itself makes that component. An object made outside the
// container runs the real factory on every call.
class TolvaConfig : public ConfigurationObject {
 public:
  explicit TolvaConfig(Console& console = Console::process()) : console_(console) {}

  // A new XmlUtil; the `xmlUtil` component.
  std::shared_ptr<XmlUtil> xmlUtil();
  // A new MxUtil with an XmlUtil of its own; the `mxUtil` component.
  std::shared_ptr<MxUtil> mxUtil();
  // A new EntityMapper with an XmlUtil of its own; the `entityMapper` component.
  std::shared_ptr<EntityMapper> entityMapper();
  // A new NetworkUtil; the `networkUtil` component.
  std::shared_ptr<NetworkUtil> networkUtil();

 private:
  template <class T, class Make>
  std::shared_ptr<T> factory(const char* name, Make make);

  Console& console_;
};

}  // namespace tolva
