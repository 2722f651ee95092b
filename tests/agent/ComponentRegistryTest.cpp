/*
 * Checks how the program's components are registered, created and wired in their container. The
 * fixture registers every definition but creates nothing, so a test that needs live components
 * calls createAll() before it asks for them with get(). The expected name lists are compared whole
 * and in order, so adding, renaming or rewiring a component changes them. The last test leaves the
 * fixture's container aside and looks at what ComponentRegistry::start returns.
 */
#include "agent/ComponentRegistry.h"

#include <gtest/gtest.h>

#include <sstream>

#include "agent/client/TolvaClient.h"
#include "agent/config/FieldListBinder.h"
#include "agent/config/MxConfig.h"
#include "agent/config/SpringShellConfig.h"
#include "agent/config/TolvaConfig.h"
#include "agent/service/MxAnalyser.h"
#include "agent/shell/TolvaShell.h"
#include "runtime/settings/Settings.h"
#include "util/EntityMapper.h"
#include "util/MxUtil.h"
#include "util/NetworkUtil.h"
#include "util/XmlUtil.h"

namespace tolva {
namespace {

using Names = std::vector<std::string>;

class ComponentRegistryTest : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared, not in the order written here: the
  // streams come before the console built on them, and settings_ and container_ are complete
  // before the constructor body uses them.
  ComponentRegistryTest()
      : settings_(Settings::load(SettingsInput{{}, {{"TOLVA_API_KEY", "registry-test-key"}},
                                               "/nonexistent/tolva-registry-test"})) {
    ComponentRegistry::registerBeanDefinitions(container_, settings_, bindFieldLists(settings_.sources()), console_);
  }

  std::ostringstream out_, err_;
  Console console_{out_, err_};
  Settings settings_;
  ComponentContainer container_;
};

TEST_F(ComponentRegistryTest, RegistersTheProgramComponentsInTheirFixedOrder) {
  EXPECT_EQ(container_.definitionNames(),
            (Names{"application", "tolvaClient", "mxConfig", "springShellConfig", "tolvaConfig",
                   "mxAnalyser", "tolvaShell", "entityMapper", "xmlUtil", "mxUtil", "networkUtil",
                   "restClientBuilder"}));
  // Registration by itself constructs nothing; that is what lets each test choose when creation
  // happens.
  EXPECT_TRUE(container_.creationOrder().empty());
}

TEST_F(ComponentRegistryTest, MakesEachCollaboratorWhenItIsFirstNeeded) {
  container_.createAll();
  // A new client builder before the client; mxUtil while the analyser is wired; xmlUtil while
  // the shell component is wired; the two unused utilities at their own places.
  EXPECT_EQ(container_.creationOrder(),
            (Names{"application", "restClientBuilder", "tolvaClient", "mxConfig", "springShellConfig",
                   "tolvaConfig", "mxAnalyser", "mxUtil", "tolvaShell", "xmlUtil", "entityMapper",
                   "networkUtil"}));
  // Keeps only the injections and the construction of the two utilities, in log order. The result
  // shows that a utility is made in the middle of its user's wiring: mxUtil appears after
  // mxAnalyser.mxConfig is filled and directly before mxAnalyser.mxUtil.
  Names wiring;
  for (const auto& event : container_.events()) {
    // rfind with position 0 can match only at the start of the text, so this is a prefix test.
    if (event.rfind("injected ", 0) == 0 || event == "constructed mxUtil" || event == "constructed xmlUtil") {
      wiring.push_back(event);
    }
  }
  EXPECT_EQ(wiring, (Names{"injected tolvaClient.apiKey", "injected mxAnalyser.tolvaClient",
                           "injected mxAnalyser.mxConfig", "constructed mxUtil", "injected mxAnalyser.mxUtil",
                           "injected tolvaShell.mxAnalyser", "injected tolvaShell.tolvaClient",
                           "constructed xmlUtil", "injected tolvaShell.xmlUtil"}));
}

TEST_F(ComponentRegistryTest, WiresTheContainersSingleInstances) {
  container_.createAll();
  auto analyser = container_.get<MxAnalyser>("mxAnalyser");
  auto shell = container_.get<TolvaShell>("tolvaShell");
  auto client = container_.get<TolvaClient>("tolvaClient");
  auto mxUtil = container_.get<MxUtil>("mxUtil");
  auto xmlUtil = container_.get<XmlUtil>("xmlUtil");
  auto mapper = container_.get<EntityMapper>("entityMapper");

  // The checks from here on compare addresses, so an equal but separate object would fail them.
  EXPECT_EQ(analyser->getTolvaClient(), client.get());
  EXPECT_EQ(analyser->getMxConfig(), container_.get<MxConfig>("mxConfig").get());
  EXPECT_EQ(analyser->getMxUtil(), mxUtil.get());
  EXPECT_EQ(shell->getMxAnalyser(), analyser.get());
  EXPECT_EQ(shell->getTolvaClient(), client.get());
  EXPECT_EQ(shell->getXmlUtil(), xmlUtil.get());

  // Three separate XML utility objects: the component, the reader's own, the mapper's own.
  EXPECT_NE(&mxUtil->getXmlUtil(), xmlUtil.get());
  EXPECT_NE(&mapper->getXmlUtil(), xmlUtil.get());
  EXPECT_NE(&mapper->getXmlUtil(), &mxUtil->getXmlUtil());
}

TEST_F(ComponentRegistryTest, BindsTheFieldListsWhenTheSettingsHolderIsInitialised) {
  container_.createAll();
  Names names;
  // Only the names and their order are checked. The expected order is not alphabetical, so a list
  // kept sorted by name would fail.
  for (const auto& [name, expressions] : container_.get<MxConfig>("mxConfig")->getList()) names.push_back(name);
  EXPECT_EQ(names, (Names{"wholename", "countryCode"}));
}

TEST_F(ComponentRegistryTest, ConfigurationObjectsReceiveTheContainerOnce) {
  container_.createAll();
  // The address must be that of the fixture's own container, so a copy of it would not do.
  EXPECT_EQ(container_.get<Application>("application")->getBeanFactory(), &container_);
  EXPECT_EQ(container_.get<MxConfig>("mxConfig")->getBeanFactory(), &container_);
  EXPECT_EQ(container_.get<SpringShellConfig>("springShellConfig")->getBeanFactory(), &container_);
  EXPECT_EQ(container_.get<TolvaConfig>("tolvaConfig")->getBeanFactory(), &container_);
}

TEST_F(ComponentRegistryTest, FactoryOperationsHandOutTheSingleInstances) {
  container_.createAll();
  // Taken before the factory calls, so that a component created by one of them would show as a
  // larger count afterwards.
  const std::size_t made = container_.creationOrder().size();
  auto config = container_.get<TolvaConfig>("tolvaConfig");
  EXPECT_EQ(config->xmlUtil(), container_.get<XmlUtil>("xmlUtil"));
  EXPECT_EQ(config->mxUtil(), container_.get<MxUtil>("mxUtil"));
  EXPECT_EQ(config->entityMapper(), container_.get<EntityMapper>("entityMapper"));
  EXPECT_EQ(config->networkUtil(), container_.get<NetworkUtil>("networkUtil"));
  EXPECT_EQ(container_.creationOrder().size(), made);

  // Outside a container the real factories run on every call.
  TolvaConfig loose(console_);
  // Both results live until the comparison ends, so their addresses cannot coincide through reuse
  // of freed memory. The same holds for the two mxUtil() results below.
  EXPECT_NE(loose.xmlUtil(), loose.xmlUtil());
  EXPECT_NE(&loose.mxUtil()->getXmlUtil(), &loose.mxUtil()->getXmlUtil());
}

TEST_F(ComponentRegistryTest, TheShellComponentOffersItsTwoCommands) {
  auto components = ComponentRegistry::start(settings_, bindFieldLists(settings_.sources()), console_);
  auto registrations = components->commandRegistrations();
  // Stops the test on a wrong count, because the lines below index into the list; the option
  // counts are asserted for the same reason.
  ASSERT_EQ(registrations.size(), 2u);
  EXPECT_EQ(registrations[0].command, "screen mx");
  EXPECT_EQ(registrations[1].command, "query api");
  for (const auto& r : registrations) {
    EXPECT_EQ(r.group, "Tolva Shell");
    EXPECT_EQ(r.description, "");
  }
  ASSERT_EQ(registrations[0].options.size(), 1u);
  EXPECT_EQ(registrations[0].options[0].longNames, Names{"directory"});
  // An omitted directory falls back to the current one, which fits the option not being mandatory;
  // both options of the second command have to be given.
  EXPECT_EQ(registrations[0].options[0].defaultValue, std::optional<std::string>("."));
  EXPECT_FALSE(registrations[0].options[0].mandatory);
  ASSERT_EQ(registrations[1].options.size(), 2u);
  EXPECT_EQ(registrations[1].options[0].longNames, Names{"searchParam"});
  EXPECT_EQ(registrations[1].options[1].longNames, Names{"searchValue"});
  EXPECT_EQ(registrations[1].options[1].position, 1);
  EXPECT_TRUE(registrations[1].options[0].mandatory && registrations[1].options[1].mandatory);
  EXPECT_EQ(components->prompt(), "tolva:> ");
  components->close();
}

}  // namespace
}  // namespace tolva
