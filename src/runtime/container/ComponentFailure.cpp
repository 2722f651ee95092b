/*
 * Passes kind, message and cause to the Failure base and keeps the component and field names
 * beside them.
 */
#include "runtime/container/ComponentFailure.h"

namespace tolva {

ComponentFailure::ComponentFailure(std::string kind, std::string component, std::string message,
                                   std::exception_ptr cause, std::string field)
    : Failure(std::move(kind), std::move(message), std::move(cause)),
      component_(std::move(component)),
      field_(std::move(field)) {}

}  // namespace tolva
