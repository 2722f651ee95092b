#pragma once

#include <string>

#include "runtime/failure/Failure.h"

namespace tolva {

// A failure that ends start-up before the shell runs: the program reports its message and
// exits with status 1.
class StartupFailure : public Failure {
 public:
  explicit StartupFailure(std::string message, std::string kind = "IllegalStateException")
      : Failure(std::move(kind), std::move(message)) {}

  // The process exit status for a failed start-up.
  int exitStatus() const { return 1; }
};

// A placeholder that names no setting and has no default, or that refers to itself.
class PlaceholderFailure : public StartupFailure {
 public:
  explicit PlaceholderFailure(std::string message)
      : StartupFailure(std::move(message), "IllegalArgumentException") {}
};

}  // namespace tolva
