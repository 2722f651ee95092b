/*
 * Turns captured exceptions into text by rethrowing each one and letting the first matching catch
 * choose its form. entryOf does this for one exception, and describeInto recurses from there
 * through suppressed failures and causes. textForm returns the text unescaped, while
 * messageOrTextForm and describeFailure pass theirs through terminalText.
 */
#include "runtime/failure/Failure.h"

#include <filesystem>
#include <new>
#include <system_error>

#include "runtime/console/TerminalText.h"

namespace tolva {

Failure::Failure(std::string kind, std::optional<std::string> message, std::exception_ptr cause)
    : kind_(std::move(kind)), message_(std::move(message)), cause_(std::move(cause)) {}

std::string Failure::toString() const {
  if (!message_) return kind_;
  return kind_ + ": " + *message_;
}

// The pointer refers to this object's own string and lives no longer than it; the kind appears
// only when there is no message.
const char* Failure::what() const noexcept {
  return message_ ? message_->c_str() : kind_.c_str();
}

bool isExhaustion(std::exception_ptr failure) {
  // Rethrowing a null exception_ptr is undefined, so null is answered first.
  if (!failure) return false;
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (...) {
    return false;
  }
}

namespace {

struct Entry {
  std::string text;
  std::exception_ptr cause;
  // Borrowed from the Failure, so usable only while that exception object lives; null for other
  // exceptions.
  const std::vector<std::exception_ptr>* suppressed = nullptr;
};

// `failure` must not be null. Derived types are caught before their bases: filesystem_error is a
// system_error, which is a std::exception.
Entry entryOf(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const Failure& f) {
    return {f.toString(), f.cause(), &f.suppressed()};
  } catch (const std::filesystem::filesystem_error& e) {
    return {std::string("FileSystemException: ") + e.what(), nullptr, nullptr};
  } catch (const std::system_error& e) {
    return {std::string("IOException: ") + e.what(), nullptr, nullptr};
  } catch (const StackExhaustion&) {
    return {"StackOverflowError", nullptr, nullptr};
  } catch (const std::bad_alloc&) {
    return {"OutOfMemoryError", nullptr, nullptr};
  } catch (const std::exception& e) {
    return {std::string("RuntimeException: ") + e.what(), nullptr, nullptr};
  } catch (...) {
    return {"UnknownFailure", nullptr, nullptr};
  }
}

void describeInto(std::string& out, std::exception_ptr failure, const std::string& indent,
                  const std::string& label, int depth) {
  Entry e = entryOf(failure);
  // Messages may quote file names, values and the service's texts.
  out += indent + label + terminalText(e.text) + "\n";
  // The entry at depth 65 is still written, but its suppressed failures and cause are not.
  if (depth > 64) return;  // a cycle of causes cannot be built here, but stay bounded anyway
  if (e.suppressed) {
    // Suppressed failures go one tab deeper, whereas a cause keeps the indent of the failure it
    // belongs to.
    for (const auto& s : *e.suppressed) describeInto(out, s, indent + "\t", "Suppressed: ", depth + 1);
  }
  if (e.cause) describeInto(out, e.cause, indent, "Caused by: ", depth + 1);
}

}  // namespace

std::string textForm(std::exception_ptr failure) { return entryOf(failure).text; }

std::string messageOrTextForm(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const Failure& f) {
    // An empty message counts as none here, so kind "X" with message "" gives "X: " from toString.
    if (f.message() && !f.message()->empty()) return terminalText(*f.message());
    return terminalText(f.toString());
  } catch (...) {
    return terminalText(textForm(failure));
  }
}

std::string describeFailure(std::exception_ptr failure) {
  std::string out;
  if (failure) describeInto(out, failure, "", "", 0);
  return out;
}

}  // namespace tolva
