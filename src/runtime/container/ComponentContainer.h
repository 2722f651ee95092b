#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "runtime/container/ComponentDefinition.h"

namespace tolva {

// A small registry of named component definitions, kept in registration order, and the
// single instances made from them. Start-up (createAll) makes every eager definition once, in
// that order, each collaborator on demand first; close destroys them in the reverse order of
// their completion. Lookups go by exact type or by name; there is no reflection and no
// discovery: everything is registered by straight-line code. Single-threaded by design.
class ComponentContainer {
 public:
  // Sets the optional parts of one definition after define(); T is the component's type.
  template <class T>
  class Builder {
   public:
    explicit Builder(ComponentDefinition& definition) : definition_(&definition) {}

    // Adds an injection step for `field`, run after the supplier in the order added. A
    // failure of the step (e.g. no candidate) ends the making with kUnsatisfiedDependency.
    template <class Step>
    Builder& inject(std::string field, Step step) {
      definition_->fields.emplace_back(std::move(field), [step = std::move(step)](ComponentContainer& c, void* object) {
        step(c, *static_cast<T*>(object));
      });
      return *this;
    }

    // Sets the initialisation step, run after the injection steps.
    template <class Step>
    Builder& initialise(Step step) {
      definition_->initialise = [step = std::move(step)](ComponentContainer& c, void* object) {
        step(c, *static_cast<T*>(object));
      };
      return *this;
    }

    // Sets the destruction step, run once when the container closes.
    template <class Step>
    Builder& destroy(Step step) {
      definition_->destroy = [step = std::move(step)](void* object) { step(*static_cast<T*>(object)); };
      return *this;
    }

    // Records that the configuration object's factory operation `method` makes this component.
    Builder& factoryMethod(std::string method) {
      definition_->factoryMethod = std::move(method);
      return *this;
    }

    // Makes the component on first request instead of at start-up.
    Builder& lazy() {
      definition_->lazy = true;
      return *this;
    }

    // Makes a new object for every request; the container neither keeps nor destroys them.
    Builder& prototype() {
      definition_->prototype = true;
      return *this;
    }

   private:
    ComponentDefinition* definition_;
  };

  ComponentContainer() = default;
  // Closes the container if that has not happened yet.
  ~ComponentContainer();
  ComponentContainer(const ComponentContainer&) = delete;
  ComponentContainer& operator=(const ComponentContainer&) = delete;

  // Registers the definition `name` of type T, made by `supplier(container)`, which returns a
  // std::shared_ptr<T>. Fails with kDuplicateDefinition when the name is taken.
  template <class T, class Supplier>
  Builder<T> define(std::string name, Supplier supplier) {
    ComponentDefinition definition;
    definition.name = std::move(name);
    definition.type = typeid(T);
    definition.supplier = [supplier = std::move(supplier)](ComponentContainer& c) -> std::shared_ptr<void> {
      return std::shared_ptr<T>(supplier(c));
    };
    return Builder<T>(add(std::move(definition)));
  }

  // Registers `alias` as a second name of the definition `name`.
  void registerAlias(const std::string& name, const std::string& alias);

  // Makes every definition that is neither lazy nor a prototype and not made yet, in
  // registration order. On a failure, destroys what was made (close) and rethrows.
  void createAll();

  // Destroys the made components in the reverse order of their completion, each exactly
  // once; later calls do nothing. Lookups fail afterwards.
  void close();

  // The one component of type exactly T, made first when needed. Fails with
  // kNoSuchComponent or kNoUniqueComponent, or with the failure of making it.
  template <class T>
  std::shared_ptr<T> get() {
    return std::static_pointer_cast<T>(obtain(entryByType(typeid(T))));
  }

  // The component `name` (or alias), which must be of type exactly T, made first when
  // needed. Fails with kNoSuchComponent or kWrongType, or with the failure of making it.
  template <class T>
  std::shared_ptr<T> get(const std::string& name) {
    Entry& entry = entryByName(name);
    checkType(entry, typeid(T));
    return std::static_pointer_cast<T>(obtain(entry));
  }

  // For a configuration object's factory operation `method`: runs `make` (the real
  // operation) while the container itself makes the component through that operation, and
  // otherwise hands out the container's single component of that name.
  template <class T, class Make>
  std::shared_ptr<T> fromFactoryMethod(std::string_view method, Make make) {
    if (!currentFactoryMethod_.empty() && currentFactoryMethod_ == method) return make();
    return get<T>(std::string(method));
  }

  // The factory operation whose component is being made right now, or empty.
  std::string_view currentFactoryMethod() const { return currentFactoryMethod_; }

  // Whether a definition of this name or alias exists.
  bool containsDefinition(const std::string& name) const;
  // Whether the single component of this name or alias has been made (and not destroyed).
  bool hasInstance(const std::string& name) const;
  // The definitions' names in registration order.
  std::vector<std::string> definitionNames() const;

  // Names in the order their objects were constructed (a supplier returned).
  const std::vector<std::string>& creationOrder() const { return creationOrder_; }
  // What happened, in order: "constructed X", "injected X.field", "initialised X",
  // "destroyed X".
  const std::vector<std::string>& events() const { return events_; }

 private:
  struct Entry {
    ComponentDefinition definition;
    std::shared_ptr<void> instance;
    bool inCreation = false;
  };

  ComponentDefinition& add(ComponentDefinition definition);
  Entry& entryByName(const std::string& name);
  const Entry* findByName(const std::string& name) const;
  Entry& entryByType(std::type_index type);
  void checkType(const Entry& entry, std::type_index type) const;
  std::shared_ptr<void> obtain(Entry& entry);
  void ensureOpen() const;

  std::vector<std::unique_ptr<Entry>> entries_;
  std::map<std::string, Entry*> byName_;
  std::map<std::string, std::string> aliases_;
  std::vector<Entry*> completed_;  // made singletons, in the order they became complete
  std::string currentFactoryMethod_;
  std::vector<std::string> creationOrder_;
  std::vector<std::string> events_;
  bool closed_ = false;
};

}  // namespace tolva
