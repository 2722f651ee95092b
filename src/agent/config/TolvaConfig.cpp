/*
 * Makes the utility objects, either through the container or directly. Each public method names
 * its object and passes a making function to one shared helper.
 */
#include "agent/config/TolvaConfig.h"

#include "runtime/container/ComponentContainer.h"
#include "util/EntityMapper.h"
#include "util/MxUtil.h"
#include "util/NetworkUtil.h"
#include "util/XmlUtil.h"

namespace tolva {

template <class T, class Make>
std::shared_ptr<T> TolvaConfig::factory(const char* name, Make make) {
  // Inside a container the call is handed over under the component's name; without one, each call
  // makes a new object.
  if (ComponentContainer* container = getBeanFactory()) {
    return container->fromFactoryMethod<T>(name, make);
  }
  return make();
}

std::shared_ptr<XmlUtil> TolvaConfig::xmlUtil() {
  return factory<XmlUtil>("xmlUtil", [this] { return std::make_shared<XmlUtil>(console_); });
}

std::shared_ptr<MxUtil> TolvaConfig::mxUtil() {
  return factory<MxUtil>("mxUtil", [this] {
    // MxUtil becomes the sole owner of a new XmlUtil, rather than sharing the one from xmlUtil().
    return std::make_shared<MxUtil>(std::make_unique<XmlUtil>(console_));
  });
}

std::shared_ptr<EntityMapper> TolvaConfig::entityMapper() {
  return factory<EntityMapper>("entityMapper", [this] {
    return std::make_shared<EntityMapper>(std::make_unique<XmlUtil>(console_));
  });
}

std::shared_ptr<NetworkUtil> TolvaConfig::networkUtil() {
  return factory<NetworkUtil>("networkUtil", [] { return std::make_shared<NetworkUtil>(); });
}

}  // namespace tolva
