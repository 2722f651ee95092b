/*
 * Checks how a component container makes, wires and takes down its components. Definitions go in
 * as a supplier plus optional injections, an initialiser, a destroy step and flags; createAll or
 * get then turns them into instances, and close or the destructor releases them. Two tests share a
 * wiring shaped like the program, and the teardown tests share a component type that writes to a
 * log. Order is compared as whole lists of names or events, so a collaborator made too early or
 * too late shows up as a mismatch. Failures are compared by kind, component, field and nested
 * causes, or by their exact text.
 */
#include "runtime/container/ComponentContainer.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "runtime/container/ComponentFailure.h"

namespace tolva {
namespace {

using Events = std::vector<std::string>;

// Small stand-ins shaped like the program's components.
struct Builder {};
// The builder comes in through the constructor, so the supplier has to fetch it before a Client
// exists. The key is filled later by an injection step.
struct Client {
  explicit Client(std::shared_ptr<Builder> b) : builder(std::move(b)) {}
  std::shared_ptr<Builder> builder;
  std::string apiKey;
};
struct Settings {
  bool bound = false;
};
struct Xml {};
struct Mx {
  explicit Mx(std::shared_ptr<Xml> x) : xml(std::move(x)) {}
  std::shared_ptr<Xml> xml;
};
// The constructor leaves these pointers null. The injection steps in registerProgramShape fill
// them one by one, in the order in which they were added.
struct Analyser {
  std::shared_ptr<Client> client;
  std::shared_ptr<Settings> settings;
  std::shared_ptr<Mx> mx;
};
struct Shell {
  std::shared_ptr<Analyser> analyser;
  std::shared_ptr<Client> client;
  std::shared_ptr<Xml> xml;
};
struct Unused {};

// A configuration object whose factory operations hand out the container's instances.
struct Config {
  // Not owned, and null until the "config" initialiser sets it. Both operations below dereference
  // it, so they may be called only on a Config that the container has finished.
  ComponentContainer* container = nullptr;
  // Counts runs of the inner lambda, not calls of xml(). It stays at 1 as long as the container
  // hands back the instance it already has.
  int realXmlCalls = 0;
  // Reached in two ways. When the container's own "xml" supplier calls it, the lambda has to run
  // and make the object; when other code calls it later, it has to yield the instance the
  // container keeps, without running the lambda.
  std::shared_ptr<Xml> xml() {
    return container->fromFactoryMethod<Xml>("xml", [this] {
      ++realXmlCalls;
      return std::make_shared<Xml>();
    });
  }
  std::shared_ptr<Mx> mx() {
    // Its own Xml, made directly: not the container's "xml" component.
    return container->fromFactoryMethod<Mx>("mx", [] { return std::make_shared<Mx>(std::make_shared<Xml>()); });
  }
};

// Registers the program-shaped wiring: constructor collaborator, injected fields, a
// configuration object with factory operations registered after the components using them.
void registerProgramShape(ComponentContainer& c) {
  // A prototype is made anew for each request, so the single "constructed builder" event expected
  // below belongs to the client's request: createAll makes none on its own account.
  c.define<Builder>("builder", [](ComponentContainer&) { return std::make_shared<Builder>(); }).prototype();
  c.define<Client>("client", [](ComponentContainer& k) { return std::make_shared<Client>(k.get<Builder>()); })
      .inject("apiKey", [](ComponentContainer&, Client& client) { client.apiKey = "from-setting"; });
  c.define<Settings>("settings", [](ComponentContainer&) { return std::make_shared<Settings>(); })
      .initialise([](ComponentContainer&, Settings& s) { s.bound = true; });
  // The initialiser runs before k.get<Config>() returns to the xml and mx suppliers, so they find
  // the container pointer already set.
  c.define<Config>("config", [](ComponentContainer&) { return std::make_shared<Config>(); })
      .initialise([](ComponentContainer& k, Config& config) { config.container = &k; });
  // Mx is registered further down, yet its injection here works because get makes a missing
  // collaborator on the spot.
  c.define<Analyser>("analyser", [](ComponentContainer&) { return std::make_shared<Analyser>(); })
      .inject("client", [](ComponentContainer& k, Analyser& a) { a.client = k.get<Client>(); })
      .inject("settings", [](ComponentContainer& k, Analyser& a) { a.settings = k.get<Settings>(); })
      .inject("mx", [](ComponentContainer& k, Analyser& a) { a.mx = k.get<Mx>(); });
  // Xml is registered after Shell, and nothing made earlier asks for it, since Mx builds a private
  // one. Letting Config::mx() use the container's "xml" would break the expectation inside this
  // supplier.
  c.define<Shell>("shell",
                  [](ComponentContainer& k) {
                    // The collaborator set by injection does not exist yet while the constructor runs.
                    EXPECT_FALSE(k.hasInstance("xml"));
                    return std::make_shared<Shell>();
                  })
      .inject("analyser", [](ComponentContainer& k, Shell& s) { s.analyser = k.get<Analyser>(); })
      .inject("client", [](ComponentContainer& k, Shell& s) { s.client = k.get<Client>(); })
      .inject("xml", [](ComponentContainer& k, Shell& s) { s.xml = k.get<Xml>(); });
  // The supplier goes through Config::xml(), which calls back into the container under the same
  // name. Keep the name given to factoryMethod equal to the one passed to fromFactoryMethod there;
  // the same holds for "mx".
  c.define<Xml>("xml", [](ComponentContainer& k) { return k.get<Config>()->xml(); }).factoryMethod("xml");
  c.define<Mx>("mx", [](ComponentContainer& k) { return k.get<Config>()->mx(); }).factoryMethod("mx");
  c.define<Unused>("unused", [](ComponentContainer&) { return std::make_shared<Unused>(); });
}

TEST(ComponentContainerTest, CreatesInRegistrationOrderWithCollaboratorsOnDemand) {
  ComponentContainer c;
  registerProgramShape(c);
  c.createAll();
  // A component's events run in the order constructed, injected field by field, initialised. A
  // collaborator made on demand fits whole between two events of the one asking: "constructed mx"
  // and "initialised mx" stand between "injected analyser.settings" and "injected analyser.mx".
  EXPECT_EQ(c.events(), (Events{
                            "constructed builder",
                            "initialised builder",
                            "constructed client",
                            "injected client.apiKey",
                            "initialised client",
                            "constructed settings",
                            "initialised settings",
                            "constructed config",
                            "initialised config",
                            "constructed analyser",
                            "injected analyser.client",
                            "injected analyser.settings",
                            "constructed mx",
                            "initialised mx",
                            "injected analyser.mx",
                            "initialised analyser",
                            "constructed shell",
                            "injected shell.analyser",
                            "injected shell.client",
                            "constructed xml",
                            "initialised xml",
                            "injected shell.xml",
                            "initialised shell",
                            "constructed unused",
                            "initialised unused",
                        }));
  // The order is that of construction, not completion: analyser stands before mx although mx is
  // initialised first. Builder precedes client because the client's supplier asks for it before it
  // has made anything.
  EXPECT_EQ(c.creationOrder(),
            (Events{"builder", "client", "settings", "config", "analyser", "mx", "shell", "xml", "unused"}));
  // Definitions keep their registration order whatever was made first, so mx is eighth here but
  // sixth in the creation order.
  EXPECT_EQ(c.definitionNames(),
            (Events{"builder", "client", "settings", "config", "analyser", "shell", "xml", "mx", "unused"}));

  auto shell = c.get<Shell>();
  auto analyser = c.get<Analyser>();
  // These compare pointers, so they prove that both holders share one instance rather than equal
  // copies.
  EXPECT_EQ(shell->analyser, analyser);
  EXPECT_EQ(shell->client, analyser->client);
  EXPECT_EQ(shell->client->apiKey, "from-setting");
  EXPECT_TRUE(analyser->settings->bound);
  EXPECT_EQ(analyser->mx, c.get<Mx>());
  EXPECT_EQ(shell->xml, c.get<Xml>());
  EXPECT_NE(analyser->mx->xml, shell->xml);  // mx made its own Xml
  EXPECT_TRUE(c.hasInstance("unused"));
  EXPECT_FALSE(c.hasInstance("builder"));  // prototypes are not kept
}

TEST(ComponentContainerTest, FactoryMethodGivesTheSingleInstanceOutsideItsOwnMaking) {
  ComponentContainer c;
  registerProgramShape(c);
  c.createAll();
  auto config = c.get<Config>();
  // The one run happened when createAll made "xml". The three calls of config->xml() that follow
  // must leave the count at 1.
  EXPECT_EQ(config->realXmlCalls, 1);
  EXPECT_EQ(config->xml(), c.get<Xml>("xml"));
  EXPECT_EQ(config->xml(), config->xml());
  EXPECT_EQ(config->mx(), c.get<Mx>());
  EXPECT_EQ(config->realXmlCalls, 1);
  EXPECT_EQ(c.currentFactoryMethod(), "");
}

TEST(ComponentContainerTest, FactoryMarkNamesOnlyTheSupplierRunningNowAndIsRestoredAfterFailure) {
  ComponentContainer c;
  Events seen;
  // Defined without factoryMethod, so no mark may be seen here, even though this supplier runs
  // nested inside the one for "xml".
  c.define<Settings>("settings", [&](ComponentContainer& k) {
     seen.push_back("settings supplier: " + std::string(k.currentFactoryMethod()));
     return std::make_shared<Settings>();
   }).initialise([&](ComponentContainer& k, Settings&) {
    seen.push_back("settings init: " + std::string(k.currentFactoryMethod()));
  });
  c.define<Xml>("xml", [&](ComponentContainer& k) {
     seen.push_back("xml before: " + std::string(k.currentFactoryMethod()));
     k.get<Settings>();  // a nested making sees its own mark, then ours comes back
     seen.push_back("xml after: " + std::string(k.currentFactoryMethod()));
     return std::make_shared<Xml>();
   })
      .factoryMethod("xml")
      .inject("field", [&](ComponentContainer& k, Xml&) {
        // Injection runs after the supplier has returned, so the mark is already gone although the
        // component is not finished yet.
        seen.push_back("xml injection: " + std::string(k.currentFactoryMethod()));
      })
      .lazy();
  // The return type is spelled out because a lambda that only throws would be deduced to return
  // void.
  c.define<Mx>("mx", [](ComponentContainer&) -> std::shared_ptr<Mx> { throw Failure("IllegalStateException", "boom"); })
      .factoryMethod("mx")
      .lazy();

  c.get<Xml>();
  EXPECT_EQ(seen, (Events{"xml before: xml", "settings supplier: ", "settings init: ", "xml after: xml",
                          "xml injection: "}));
  EXPECT_THROW(c.get<Mx>(), ComponentFailure);
  // The mark has to be taken back when the supplier leaves by an exception too; otherwise "mx"
  // would still count as being made.
  EXPECT_EQ(c.currentFactoryMethod(), "");
}

// Components whose destruction steps and destructors report to one log.
struct Tracked {
  Tracked(Events& log, std::string name) : log(log), name(std::move(name)) {}
  // Runs when the last shared_ptr goes, so this entry shows the real release, as distinct from the
  // container's call of the destroy step.
  ~Tracked() { log.push_back("~" + name); }
  // A reference, so the log must outlive each Tracked. The tests declare it before the container
  // for that reason.
  Events& log;
  std::string name;
  // Holding a peer keeps it alive: its "~" entry cannot appear before this object is gone or has
  // let go of it.
  std::shared_ptr<Tracked> peer;
};

// The name and the peer are captured by value, because the lambdas run long after this call has
// returned. The log is captured by reference and has to stay in place.
void defineTracked(ComponentContainer& c, Events& log, const std::string& name, const std::string& peer = "") {
  auto builder = c.define<Tracked>(name, [&log, name](ComponentContainer&) {
                    return std::make_shared<Tracked>(log, name);
                  }).destroy([](Tracked& t) { t.log.push_back("destroy " + t.name); });
  if (!peer.empty()) {
    builder.inject("peer", [peer](ComponentContainer& k, Tracked& t) { t.peer = k.get<Tracked>(peer); });
  }
}

TEST(ComponentContainerTest, ClosesInReverseOrderOfCompletionExactlyOnce) {
  Events log;
  {
    ComponentContainer c;
    defineTracked(c, log, "first");
    defineTracked(c, log, "second", "third");  // third is completed before second
    defineTracked(c, log, "third");
    c.createAll();
    // "second" is constructed before its injection asks for "third", so it comes first here, yet
    // "third" is completed earlier. Completion runs first, third, second.
    EXPECT_EQ(c.creationOrder(), (Events{"first", "second", "third"}));
    c.close();
    c.close();
    // Teardown reverses completion, so "second" goes while the peer it points to is still whole.
    // Reversing the creation order would have destroyed "third" first. Each "~" directly follows
    // its destroy step, which shows that the container lets go of one component before turning to
    // the next.
    EXPECT_EQ(log, (Events{"destroy second", "~second", "destroy third", "~third", "destroy first", "~first"}));
    try {
      c.get<Tracked>("first");
      ADD_FAILURE() << "lookup after close succeeded";
    } catch (const ComponentFailure& f) {
      EXPECT_EQ(f.kind(), ComponentFailure::kClosed);
    }
  }
  EXPECT_EQ(log.size(), 6u);  // the container's own end closes nothing again
}

TEST(ComponentContainerTest, DestructorClosesAndAFailingDestroyStepDoesNotStopTheOthers) {
  Events log;
  {
    ComponentContainer c;
    defineTracked(c, log, "first");
    // Registered in the middle, so teardown meets the throwing step after "last" and before
    // "first". The exception must not leave the container's destructor, which would end the
    // process.
    c.define<Settings>("failing", [](ComponentContainer&) { return std::make_shared<Settings>(); })
        .destroy([](Settings&) { throw Failure("IllegalStateException", "cannot close"); });
    defineTracked(c, log, "last");
    c.createAll();
  }
  EXPECT_EQ(log, (Events{"destroy last", "~last", "destroy first", "~first"}));
}

TEST(ComponentContainerTest, FailureMidwayDestroysWhatWasMadeAndKeepsTheCause) {
  Events log;
  ComponentContainer c;
  defineTracked(c, log, "first");
  defineTracked(c, log, "second");
  // The supplier succeeds and the injection throws, so the object exists but was never completed
  // when the failure arrives.
  c.define<Tracked>("broken", [&log](ComponentContainer&) { return std::make_shared<Tracked>(log, "broken"); })
      .inject("peer", [](ComponentContainer&, Tracked&) { throw Failure("IllegalArgumentException", "bad value"); })
      .destroy([](Tracked& t) { t.log.push_back("destroy " + t.name); });
  defineTracked(c, log, "never");
  try {
    c.createAll();
    ADD_FAILURE() << "start-up succeeded";
  } catch (const ComponentFailure& f) {
    EXPECT_EQ(f.kind(), ComponentFailure::kUnsatisfiedDependency);
    EXPECT_EQ(f.component(), "broken");
    EXPECT_EQ(f.field(), "peer");
    // The text carries the message of the cause but not its kind; the kind is found through
    // cause().
    EXPECT_EQ(f.toString(),
              "UnsatisfiedDependencyException: Error creating bean with name 'broken': "
              "Unsatisfied dependency expressed through field 'peer': bad value");
    EXPECT_EQ(textForm(f.cause()), "IllegalArgumentException: bad value");
  }
  // The half-made one is released without its destruction step; nothing after it is made.
  EXPECT_EQ(log, (Events{"~broken", "destroy second", "~second", "destroy first", "~first"}));
  EXPECT_FALSE(c.hasInstance("never"));
}

// The failure nested as the cause of `failure`, `depth` levels down.
std::exception_ptr causeAt(std::exception_ptr failure, int depth) {
  for (int i = 0; i < depth && failure; ++i) {
    try {
      std::rethrow_exception(failure);
    } catch (const Failure& f) {
      failure = f.cause();
    }
  }
  return failure;
}

TEST(ComponentContainerTest, MissingOrAmbiguousCollaboratorEndsStartUpNamingComponentAndField) {
  struct Case {
    std::string label;
    int xmlDefinitions;
    std::string causeText;
  };
  const std::vector<Case> cases{
      {"missing", 0, "NoSuchBeanDefinitionException: No qualifying bean of type 'tolva::(anonymous namespace)::Xml' available"},
      {"ambiguous", 2,
       "NoUniqueBeanDefinitionException: No qualifying bean of type 'tolva::(anonymous namespace)::Xml' available: "
       "expected single matching bean but found 2: xml0,xml1"},
  };
  for (const Case& test : cases) {
    Events log;
    ComponentContainer c;
    defineTracked(c, log, "made");
    c.define<Shell>("shell", [](ComponentContainer&) { return std::make_shared<Shell>(); })
        .inject("xml", [](ComponentContainer& k, Shell& s) { s.xml = k.get<Xml>(); });
    for (int i = 0; i < test.xmlDefinitions; ++i) {
      // Lazy, so createAll does not make them by itself and only the shell's lookup by type meets
      // them. The generated names xml0 and xml1 must match the expected text.
      c.define<Xml>("xml" + std::to_string(i), [](ComponentContainer&) { return std::make_shared<Xml>(); }).lazy();
    }
    try {
      c.createAll();
      ADD_FAILURE() << test.label << ": start-up succeeded";
    } catch (const ComponentFailure& f) {
      EXPECT_EQ(f.kind(), ComponentFailure::kUnsatisfiedDependency) << test.label;
      EXPECT_EQ(f.component(), "shell") << test.label;
      EXPECT_EQ(f.field(), "xml") << test.label;
      EXPECT_EQ(textForm(f.cause()), test.causeText) << test.label;
    }
    EXPECT_EQ(log, (Events{"destroy made", "~made"})) << test.label;
  }
}

TEST(ComponentContainerTest, CycleFailsCleanly) {
  ComponentContainer c;
  c.define<Shell>("shell", [](ComponentContainer&) { return std::make_shared<Shell>(); })
      .inject("analyser", [](ComponentContainer& k, Shell& s) { s.analyser = k.get<Analyser>(); });
  c.define<Analyser>("analyser", [](ComponentContainer& k) {
    // By now createAll has constructed "shell", and its injection has started this supplier. The
    // failure raised here is wrapped first for "analyser" and then for the field of "shell", which
    // gives the three levels checked below.
    k.get<Shell>("shell");  // asks for the component that is waiting for it
    return std::make_shared<Analyser>();
  });
  try {
    c.createAll();
    ADD_FAILURE() << "a cycle was made";
  } catch (const ComponentFailure& f) {
    EXPECT_EQ(f.component(), "shell");
    EXPECT_EQ(f.field(), "analyser");
    // rfind with position 0 is a test for a prefix, so whatever follows the component's name is
    // left open here.
    EXPECT_EQ(textForm(causeAt(std::current_exception(), 1)).rfind("BeanCreationException: Error creating bean with name 'analyser'", 0), 0u);
    EXPECT_EQ(textForm(causeAt(std::current_exception(), 2)),
              "BeanCurrentlyInCreationException: Error creating bean with name 'shell': Requested bean is currently "
              "in creation: Is there an unresolvable circular reference?");
  }
  EXPECT_FALSE(c.hasInstance("shell"));
  EXPECT_FALSE(c.hasInstance("analyser"));
}

TEST(ComponentContainerTest, LookupByNameAliasAndType) {
  ComponentContainer c;
  int made = 0;
  c.define<Xml>("xmlUtil", [&](ComponentContainer&) {
     ++made;
     return std::make_shared<Xml>();
   }).lazy();
  c.define<Builder>("builder", [](ComponentContainer&) { return std::make_shared<Builder>(); }).prototype();
  c.registerAlias("xmlUtil", "xmlAlias");
  c.createAll();
  EXPECT_EQ(made, 0);  // lazy: not made at start-up
  auto byType = c.get<Xml>();
  EXPECT_EQ(made, 1);
  EXPECT_EQ(c.get<Xml>("xmlUtil"), byType);
  EXPECT_EQ(c.get<Xml>("xmlAlias"), byType);
  EXPECT_TRUE(c.containsDefinition("xmlAlias"));
  EXPECT_EQ(made, 1);
  EXPECT_NE(c.get<Builder>(), c.get<Builder>());  // a prototype is new every time

  // Gives the full text of a failure, not just its kind. Both returns must have the same type for
  // the lambda's result to be deduced; other exceptions pass through and fail the test.
  auto kindOf = [&](auto lookup) {
    try {
      lookup();
    } catch (const ComponentFailure& f) {
      return f.toString();
    }
    return std::string("no failure");
  };
  EXPECT_EQ(kindOf([&] { c.get<Xml>("nothing"); }), "NoSuchBeanDefinitionException: No bean named 'nothing' available");
  EXPECT_EQ(kindOf([&] { c.get<Builder>("xmlUtil"); }),
            "BeanNotOfRequiredTypeException: Bean named 'xmlUtil' is expected to be of type "
            "'tolva::(anonymous namespace)::Builder' but was actually of type 'tolva::(anonymous namespace)::Xml'");
  EXPECT_EQ(kindOf([&] { c.define<Xml>("xmlUtil", [](ComponentContainer&) { return std::make_shared<Xml>(); }); }),
            "BeanDefinitionOverrideException: Cannot register bean definition for bean 'xmlUtil': there is already one");
  // An alias takes up a name just as a definition does, so it cannot be pointed at another
  // component later.
  EXPECT_EQ(kindOf([&] { c.registerAlias("builder", "xmlAlias"); }),
            "BeanDefinitionOverrideException: Cannot register alias 'xmlAlias' for name 'builder': the name is taken");
}

TEST(ComponentContainerTest, ExhaustionPassesThroughUnwrapped) {
  Events log;
  ComponentContainer c;
  defineTracked(c, log, "made");
  c.define<Xml>("hungry", [](ComponentContainer&) -> std::shared_ptr<Xml> { throw std::bad_alloc(); });
  EXPECT_THROW(c.createAll(), std::bad_alloc);
  // Clean-up happens for this exception as well, although it is not wrapped in a ComponentFailure.
  EXPECT_EQ(log, (Events{"destroy made", "~made"}));
}

TEST(ComponentContainerTest, SupplierThatMakesNothingFails) {
  ComponentContainer c;
  // A null result has to fail while the component is being made, not later at the first use of the
  // pointer.
  c.define<Xml>("empty", [](ComponentContainer&) { return std::shared_ptr<Xml>(); });
  try {
    c.createAll();
    ADD_FAILURE() << "an empty component was accepted";
  } catch (const ComponentFailure& f) {
    EXPECT_EQ(f.toString(), "BeanCreationException: Error creating bean with name 'empty': its supplier made nothing");
  }
}

}  // namespace
}  // namespace tolva
