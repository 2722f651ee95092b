#pragma once

#include <exception>
#include <string>

#include "runtime/failure/Failure.h"

namespace tolva {

// A failure of the component container: a component that cannot be found, is ambiguous,
// cannot be made or wired, or a definition that cannot be registered. The kind tells which;
// the component (and, for an injection, the field) say where.
class ComponentFailure : public Failure {
 public:
  static constexpr const char* kNoSuchComponent = "NoSuchBeanDefinitionException";
  static constexpr const char* kNoUniqueComponent = "NoUniqueBeanDefinitionException";
  static constexpr const char* kWrongType = "BeanNotOfRequiredTypeException";
  static constexpr const char* kUnsatisfiedDependency = "UnsatisfiedDependencyException";
  static constexpr const char* kCreation = "BeanCreationException";
  static constexpr const char* kCurrentlyInCreation = "BeanCurrentlyInCreationException";
  static constexpr const char* kDuplicateDefinition = "BeanDefinitionOverrideException";
  static constexpr const char* kClosed = "IllegalStateException";

  ComponentFailure(std::string kind, std::string component, std::string message,
                   std::exception_ptr cause = nullptr, std::string field = "");

  // The name of the component the failure concerns (empty for a lookup by type).
  const std::string& component() const { return component_; }
  // The injected field that could not be set, for kUnsatisfiedDependency; otherwise empty.
  const std::string& field() const { return field_; }

 private:
  std::string component_;
  std::string field_;
};

}  // namespace tolva
