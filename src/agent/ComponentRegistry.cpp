/*
 * Describes the program's components to a container and has it build them. Each definition pairs a
 * factory with optional steps that inject collaborators or initialise the new object, and these
 * steps ask the container for what they need by type. Nothing is made while the definitions are
 * registered; createAll runs the factories afterwards. The filled container is then wrapped in an
 * object through which the shell gets its commands and prompt and the program closes everything.
 */
#include "agent/ComponentRegistry.h"

#include "agent/client/TolvaClient.h"
#include "agent/config/MxConfig.h"
#include "agent/config/SpringShellConfig.h"
#include "agent/config/TolvaConfig.h"
#include "agent/service/MxAnalyser.h"
#include "agent/shell/TolvaShell.h"
#include "runtime/http/RestClient.h"
#include "runtime/settings/Settings.h"
#include "util/EntityMapper.h"
#include "util/MxUtil.h"
#include "util/NetworkUtil.h"
#include "util/XmlUtil.h"

namespace tolva {

namespace {

// Hands a configuration object the container while it is initialised.
template <class T>
void receiveContainer(ComponentContainer& container, T& object) {
  object.setBeanFactory(container);
}

// The components of one run: the container and the commands of its command component.
class ContainerComponents : public ProgramComponents {
 public:
  explicit ContainerComponents(std::unique_ptr<ComponentContainer> container)
      : container_(std::move(container)) {}

  std::vector<shell::CommandRegistration> commandRegistrations() override {
    return container_->get<TolvaShell>("tolvaShell")->commandRegistrations();
  }

  std::string prompt() override {
    // Looked up again on every call, so the prompt is whatever the configuration object answers at
    // that moment.
    return container_->get<SpringShellConfig>("springShellConfig")->getPrompt();
  }

  void close() override { container_->close(); }

 private:
  // Sole owner of the container, which therefore stays in existence after close() until this
  // object is destroyed.
  std::unique_ptr<ComponentContainer> container_;
};

}  // namespace

void ComponentRegistry::registerBeanDefinitions(ComponentContainer& c, const Settings& settings,
                                                std::vector<FieldListMap::Entry> fieldLists, Console& console) {
  c.define<Application>("application", [](ComponentContainer&) { return std::make_shared<Application>(); })
      .initialise(receiveContainer<Application>);

  c.define<TolvaClient>("tolvaClient", [](ComponentContainer& c) {
     // The builder is defined further down, which works because this factory runs only in
     // createAll, when every definition is present.
     return std::make_shared<TolvaClient>(*c.get<http::RestClient::Builder>());
   }).inject("apiKey", [&settings](ComponentContainer&, TolvaClient& client) {
    // Without a key the setter is not called and the client stays as its constructor left it. The
    // settings are captured by reference and read when the client is made.
    if (auto key = settings.apiKey()) client.setApiKey(*key);
  });

  c.define<MxConfig>("mxConfig", [](ComponentContainer&) { return std::make_shared<MxConfig>(); })
      .initialise([lists = std::move(fieldLists)](ComponentContainer& c, MxConfig& mxConfig) {
        mxConfig.setBeanFactory(c);
        mxConfig.getList().putAll(lists);
      });

  c.define<SpringShellConfig>("springShellConfig",
                              [](ComponentContainer&) { return std::make_shared<SpringShellConfig>(); })
      .initialise(receiveContainer<SpringShellConfig>);

  c.define<TolvaConfig>("tolvaConfig",
                        [&console](ComponentContainer&) { return std::make_shared<TolvaConfig>(console); })
      .initialise(receiveContainer<TolvaConfig>);

  // The setters get raw pointers and the shared pointer from each get() is dropped at once, so
  // collaborators passed this way must be ones the container itself keeps. A prototype such as the
  // builder would not fit here.
  c.define<MxAnalyser>("mxAnalyser", [&console](ComponentContainer&) { return std::make_shared<MxAnalyser>(console); })
      .inject("tolvaClient", [](ComponentContainer& c, MxAnalyser& a) { a.setTolvaClient(c.get<TolvaClient>().get()); })
      .inject("mxConfig", [](ComponentContainer& c, MxAnalyser& a) { a.setMxConfig(c.get<MxConfig>().get()); })
      .inject("mxUtil", [](ComponentContainer& c, MxAnalyser& a) { a.setMxUtil(c.get<MxUtil>().get()); });

  // Asks for the same TolvaClient type as the analyser above, so both work with the container's
  // one client.
  c.define<TolvaShell>("tolvaShell", [&console](ComponentContainer&) { return std::make_shared<TolvaShell>(console); })
      .inject("mxAnalyser", [](ComponentContainer& c, TolvaShell& s) { s.setMxAnalyser(c.get<MxAnalyser>().get()); })
      .inject("tolvaClient", [](ComponentContainer& c, TolvaShell& s) { s.setTolvaClient(c.get<TolvaClient>().get()); })
      .inject("xmlUtil", [](ComponentContainer& c, TolvaShell& s) { s.setXmlUtil(c.get<XmlUtil>().get()); });

  // The object comes from a method of TolvaConfig, so asking for it brings in that configuration
  // object first. The next three definitions work the same way.
  c.define<EntityMapper>("entityMapper", [](ComponentContainer& c) { return c.get<TolvaConfig>()->entityMapper(); })
      .factoryMethod("entityMapper");
  c.define<XmlUtil>("xmlUtil", [](ComponentContainer& c) { return c.get<TolvaConfig>()->xmlUtil(); })
      .factoryMethod("xmlUtil");
  c.define<MxUtil>("mxUtil", [](ComponentContainer& c) { return c.get<TolvaConfig>()->mxUtil(); })
      .factoryMethod("mxUtil");
  c.define<NetworkUtil>("networkUtil", [](ComponentContainer& c) { return c.get<TolvaConfig>()->networkUtil(); })
      .factoryMethod("networkUtil");

  // The HTTP client builder: a new one for every component that asks.
  c.define<http::RestClient::Builder>("restClientBuilder", [](ComponentContainer&) {
     // A fresh builder keeps what one component sets on it from reaching another component's
     // client.
     return std::make_shared<http::RestClient::Builder>();
   }).prototype();
}

std::unique_ptr<ProgramComponents> ComponentRegistry::start(const Settings& settings,
                                                            std::vector<FieldListMap::Entry> fieldLists,
                                                            Console& console) {
  auto container = std::make_unique<ComponentContainer>();
  registerBeanDefinitions(*container, settings, std::move(fieldLists), console);
  // If a component cannot be made, the exception leaves from here and the local pointer destroys
  // the container; the caller receives no components to close.
  container->createAll();
  return std::make_unique<ContainerComponents>(std::move(container));
}

}  // namespace tolva
