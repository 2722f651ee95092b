#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "runtime/console/Console.h"
#include "runtime/shell/CommandCatalog.h"
#include "runtime/shell/CommandResult.h"
#include "runtime/shell/InputSource.h"

namespace tolva::shell {

// What evaluating one line came to.
struct Outcome {
  enum class Kind { NoInput, EndShell, Result, Failure };
  Kind kind = Kind::NoInput;
  CommandResult result = CommandResult::empty();
  std::exception_ptr failure;
  // Set when the parse failure's messages were already written for this line.
  std::exception_ptr handledParseFailure;
};

// The command shell: the catalog, the loop over an input source, the evaluation of a line
// and the printing of its outcome. One per run, used by the main thread only.
class Shell {
 public:
  Shell(Console& console, RunMode mode, bool styles);

  CommandCatalog& catalog() { return catalog_; }
  const CommandCatalog& catalog() const { return catalog_; }
  Console& console() { return console_; }
  RunMode mode() const { return mode_; }
  // Whether styled texts print with their styles (a terminal that supports them).
  bool styles() const { return styles_; }

  // Runs the loop until the source ends or the shell is asked to end. In the one-shot run
  // a failed line ends the loop by throwing its failure (a ParseFailure for options that
  // could not be bound). Memory exhaustion is never caught.
  void run(InputSource& input);

  // Evaluates one input: blank and comment lines, the lookup, the help option, binding
  // and the command call, with failures classified.
  Outcome evaluate(const std::vector<std::string>& words);

  // Prints an outcome the way the result handlers do.
  void report(const Outcome& outcome);

  // Whether a command of the one-shot run, the line itself or one of a script it ran,
  // failed with its own report; such a run ends with status 1.
  bool commandReportedFailure() const { return commandReportedFailure_; }

  // The failure the last shell failure report printed; null before any.
  std::exception_ptr lastFailure() const { return lastFailure_; }

  // Called around every command call (the interrupt action is swapped there).
  void setCommandHooks(std::function<void()> onStart, std::function<void()> onEnd);

 private:
  void reportFailure(std::exception_ptr failure);
  Outcome execute(const CommandRegistration& registration, const std::string& commandText,
                  const std::vector<std::string>& words);

  Console& console_;
  RunMode mode_;
  bool styles_;
  CommandCatalog catalog_;
  std::exception_ptr lastFailure_;
  bool commandReportedFailure_ = false;
  std::function<void()> onCommandStart_;
  std::function<void()> onCommandEnd_;
};

}  // namespace tolva::shell
