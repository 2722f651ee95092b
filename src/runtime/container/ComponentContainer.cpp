/*
 * Keeps component definitions in registration order, builds their objects on demand and destroys
 * them in reverse order of completion. Lookups by name or type find an entry, and obtain runs its
 * supplier, field steps and initialiser in that order. These receive the container and can ask it
 * for further components, so creations may nest. Instances, the completion list and the current
 * factory mark are shared by all of them. After close, lookups and new creations fail.
 */
#include "runtime/container/ComponentContainer.h"

#include <cxxabi.h>

#include <cstdlib>

#include "runtime/container/ComponentFailure.h"

namespace tolva {

namespace {

// The demangled name is a malloc buffer that the caller must free, and freeing null is harmless.
// If demangling fails, the raw type name is used.
std::string typeName(std::type_index type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = (status == 0 && demangled) ? demangled : type.name();
  std::free(demangled);
  return name;
}

std::string creating(const std::string& name) { return "Error creating bean with name '" + name + "'"; }

// Puts a value back when the scope ends, also when it ends by a failure.
class Restore {
 public:
  // std::exchange saves the old value and installs the new one in a single step; the slot must
  // outlive this guard.
  Restore(std::string& slot, std::string value) : slot_(slot), saved_(std::exchange(slot, std::move(value))) {}
  ~Restore() { slot_ = std::move(saved_); }
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;

 private:
  std::string& slot_;
  std::string saved_;
};

// Rethrows the failure being handled wrapped in `kind` for `component`, unless it is
// exhaustion, which passes unchanged.
[[noreturn]] void rethrowWrapped(const char* kind, const std::string& component, const std::string& message,
                                 const std::string& field = "") {
  // Works only when called from a catch block, since that is where a current exception exists to
  // be wrapped.
  std::exception_ptr cause = std::current_exception();
  if (isExhaustion(cause)) std::rethrow_exception(cause);
  throw ComponentFailure(kind, component, message + ": " + messageOrTextForm(cause), cause, field);
}

}  // namespace

ComponentContainer::~ComponentContainer() { close(); }

ComponentDefinition& ComponentContainer::add(ComponentDefinition definition) {
  const std::string name = definition.name;
  // The lookup follows aliases too, so a name already taken as an alias is refused as well.
  if (containsDefinition(name)) {
    throw ComponentFailure(ComponentFailure::kDuplicateDefinition, name,
                           "Cannot register bean definition for bean '" + name + "': there is already one");
  }
  // Each entry has its own heap allocation, so the pointers in byName_ and completed_ and the
  // returned reference stay valid when the vector grows.
  entries_.push_back(std::make_unique<Entry>());
  Entry* entry = entries_.back().get();
  entry->definition = std::move(definition);
  byName_[name] = entry;
  return entry->definition;
}

void ComponentContainer::registerAlias(const std::string& name, const std::string& alias) {
  // Called only for its checks: it throws for a closed container or an unknown name.
  entryByName(name);
  if (containsDefinition(alias)) {
    throw ComponentFailure(ComponentFailure::kDuplicateDefinition, alias,
                           "Cannot register alias '" + alias + "' for name '" + name + "': the name is taken");
  }
  aliases_[alias] = name;
}

void ComponentContainer::createAll() {
  ensureOpen();
  try {
    // The index stays usable if a supplier registers more definitions meanwhile, and size() is
    // read afresh, so those are visited too.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      Entry& entry = *entries_[i];
      // An entry may already have been built as a dependency of an earlier one, hence the instance
      // check.
      if (!entry.definition.lazy && !entry.definition.prototype && !entry.instance) obtain(entry);
    }
  } catch (...) {
    // Destroys what was completed before the failure. Should close throw exhaustion, that leaves
    // instead of the first failure.
    close();
    throw;
  }
}

void ComponentContainer::close() {
  if (closed_) return;
  // Set before the loop, so a destroy operation that calls close again returns at once instead of
  // destroying components twice.
  closed_ = true;
  std::exception_ptr exhaustion;
  // If A obtains B while being created, B completes first; going backwards destroys A while B
  // still exists.
  for (auto it = completed_.rbegin(); it != completed_.rend(); ++it) {
    Entry& entry = **it;
    if (entry.definition.destroy) {
      // One component that fails to close must not keep the others from closing.
      try {
        entry.definition.destroy(entry.instance.get());
      } catch (...) {
        // The first exhaustion is kept until every component has had its turn; other failures
        // leave only an event.
        if (isExhaustion(std::current_exception()) && !exhaustion) exhaustion = std::current_exception();
        events_.push_back("destroy failed " + entry.definition.name);
      }
    }
    // Gives up the container's share only; the object lives on while another shared pointer holds
    // it.
    entry.instance.reset();
    events_.push_back("destroyed " + entry.definition.name);
  }
  completed_.clear();
  if (exhaustion) std::rethrow_exception(exhaustion);
}

bool ComponentContainer::containsDefinition(const std::string& name) const { return findByName(name) != nullptr; }

// Only looks and never creates. For a prototype it is false, as obtain stores no instance of
// those.
bool ComponentContainer::hasInstance(const std::string& name) const {
  const Entry* entry = findByName(name);
  return entry && entry->instance;
}

std::vector<std::string> ComponentContainer::definitionNames() const {
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const auto& entry : entries_) names.push_back(entry->definition.name);
  return names;
}

const ComponentContainer::Entry* ComponentContainer::findByName(const std::string& name) const {
  auto alias = aliases_.find(name);
  auto it = byName_.find(alias == aliases_.end() ? name : alias->second);
  return it == byName_.end() ? nullptr : it->second;
}

ComponentContainer::Entry& ComponentContainer::entryByName(const std::string& name) {
  ensureOpen();
  const Entry* entry = findByName(name);
  if (!entry) throw ComponentFailure(ComponentFailure::kNoSuchComponent, name, "No bean named '" + name + "' available");
  // The entries themselves are not const; only findByName adds that, so that const queries can
  // share it.
  return const_cast<Entry&>(*entry);
}

ComponentContainer::Entry& ComponentContainer::entryByType(std::type_index type) {
  ensureOpen();
  std::vector<Entry*> candidates;
  for (const auto& entry : entries_) {
    // The match is exact: asking for a base class does not find a component defined with a derived
    // type.
    if (entry->definition.type == type) candidates.push_back(entry.get());
  }
  const std::string message = "No qualifying bean of type '" + typeName(type) + "' available";
  if (candidates.empty()) throw ComponentFailure(ComponentFailure::kNoSuchComponent, "", message);
  if (candidates.size() > 1) {
    std::string names;
    for (const Entry* c : candidates) names += (names.empty() ? "" : ",") + c->definition.name;
    throw ComponentFailure(ComponentFailure::kNoUniqueComponent, "",
                           message + ": expected single matching bean but found " +
                               std::to_string(candidates.size()) + ": " + names);
  }
  return *candidates.front();
}

void ComponentContainer::checkType(const Entry& entry, std::type_index type) const {
  if (entry.definition.type == type) return;
  throw ComponentFailure(ComponentFailure::kWrongType, entry.definition.name,
                         "Bean named '" + entry.definition.name + "' is expected to be of type '" + typeName(type) +
                             "' but was actually of type '" + typeName(entry.definition.type) + "'");
}

void ComponentContainer::ensureOpen() const {
  if (closed_) throw ComponentFailure(ComponentFailure::kClosed, "", "the component container has been closed");
}

// Returns the stored instance or builds a new object. It is stored only after every step has
// succeeded, so a failed creation leaves nothing behind and a later call starts from the
// beginning.
std::shared_ptr<void> ComponentContainer::obtain(Entry& entry) {
  const ComponentDefinition& definition = entry.definition;
  if (entry.instance) return entry.instance;
  ensureOpen();
  const std::string& name = definition.name;
  // If A needs B and B needs A, the second request for A arrives here with the flag still set,
  // which stops endless recursion.
  if (entry.inCreation) {
    throw ComponentFailure(ComponentFailure::kCurrentlyInCreation, name,
                           creating(name) + ": Requested bean is currently in creation: "
                                            "Is there an unresolvable circular reference?");
  }
  entry.inCreation = true;
  // Clears the flag on every way out, including a throw; otherwise a failed component would be
  // reported as circular on the next attempt.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{entry.inCreation};

  std::shared_ptr<void> object;
  {
    // Only this component's own factory operation may run for real while its supplier runs.
    Restore mark(currentFactoryMethod_, definition.factoryMethod);
    try {
      object = definition.supplier(*this);
    } catch (...) {
      rethrowWrapped(ComponentFailure::kCreation, name, creating(name));
    }
  }
  if (!object) throw ComponentFailure(ComponentFailure::kCreation, name, creating(name) + ": its supplier made nothing");
  // Records construction, not completion: if a field step of A obtains B, this list reads A, B
  // while completed_ reads B, A.
  creationOrder_.push_back(name);
  events_.push_back("constructed " + name);

  // Nested creations share one mark, so an outer creation's value is set aside for the remaining
  // steps and comes back when obtain returns.
  Restore noMark(currentFactoryMethod_, "");
  for (const auto& [field, step] : definition.fields) {
    try {
      step(*this, object.get());
    } catch (...) {
      // Each nesting level puts its own component and field before the inner message, so the text
      // reads from the outermost component down to the cause.
      rethrowWrapped(ComponentFailure::kUnsatisfiedDependency, name,
                     creating(name) + ": Unsatisfied dependency expressed through field '" + field + "'", field);
    }
    events_.push_back("injected " + name + "." + field);
  }
  if (definition.initialise) {
    try {
      definition.initialise(*this, object.get());
    } catch (...) {
      rethrowWrapped(ComponentFailure::kCreation, name, creating(name) + ": Initialization of bean failed");
    }
  }
  events_.push_back("initialised " + name);

  // A prototype is neither stored nor listed as completed, so each request builds a new one and
  // close never runs its destroy operation.
  if (!definition.prototype) {
    entry.instance = object;
    completed_.push_back(&entry);
  }
  return object;
}

}  // namespace tolva
