#pragma once

#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace tolva {

// The base of every failure the program raises. A failure has a kind (the name a report
// shows, e.g. "ResourceAccessException"), an optional message, an optional cause and the
// failures suppressed while it was handled. Derive a class per kind that code catches by
// type; kinds that are only ever reported can be plain Failures with their own kind text.
class Failure : public std::exception {
 public:
  Failure(std::string kind, std::optional<std::string> message,
          std::exception_ptr cause = nullptr);

  const std::string& kind() const { return kind_; }
  const std::optional<std::string>& message() const { return message_; }
  std::exception_ptr cause() const { return cause_; }
  const std::vector<std::exception_ptr>& suppressed() const { return suppressed_; }
  void addSuppressed(std::exception_ptr failure) { suppressed_.push_back(std::move(failure)); }

  // "Kind: message", or the kind alone when there is no message.
  std::string toString() const;

  const char* what() const noexcept override;

 private:
  std::string kind_;
  std::optional<std::string> message_;
  std::exception_ptr cause_;
  std::vector<std::exception_ptr> suppressed_;
};

// Raised where a value an operation needs is absent. It carries no message.
class MissingValueFailure : public Failure {
 public:
  MissingValueFailure() : Failure("NullPointerException", std::nullopt) {}
};

// Raised where an index falls outside a sequence, e.g. "Index 1 out of bounds for length 1".
class IndexOutOfBoundsFailure : public Failure {
 public:
  explicit IndexOutOfBoundsFailure(std::string message)
      : Failure("ArrayIndexOutOfBoundsException", std::move(message)) {}
};

// Raised where going deeper would exhaust the stack (a script that runs itself, for
// example). It is exhaustion like running out of memory, so it passes every handler.
class StackExhaustion : public std::bad_alloc {
 public:
  const char* what() const noexcept override { return "StackOverflowError"; }
};

// Exhaustion of memory or stack: never handled by a command, always ends the run.
bool isExhaustion(std::exception_ptr failure);

// The message of a failure as a shell line shows it: its message, or, when it has none or
// an empty one, its text form ("Kind" or "Kind: message"). Messages may quote text from
// outside, so it is shown escaped (see TerminalText.h), as describeFailure shows it.
std::string messageOrTextForm(std::exception_ptr failure);

// The text form of any failure: a Failure's toString(), otherwise a kind derived from
// the exception's type and its what().
std::string textForm(std::exception_ptr failure);

// The full report of a failure, one line per entry, each ended by "\n":
//   Kind: message
//   \tSuppressed: Kind: message
//   Caused by: Kind: message
// Suppressed failures are indented one tab further per level, as are their causes.
std::string describeFailure(std::exception_ptr failure);

}  // namespace tolva
