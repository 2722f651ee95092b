#pragma once

#include <string>
#include <vector>

#include "runtime/shell/StyledText.h"

namespace tolva::shell {

// What a command gives back to the shell, which prints it.
class CommandResult {
 public:
  enum class Kind { Empty, Text, Styled, EndShell, ReportedFailure };

  // Nothing to print (the program's commands, clear, script, stacktrace).
  static CommandResult empty() { return CommandResult(Kind::Empty); }
  // A value printed as one line in its text form.
  static CommandResult text(std::string text);
  // A list printed as one line: "[a, b]".
  static CommandResult list(const std::vector<std::string>& items);
  // A styled text, printed with its styles where the terminal supports them.
  static CommandResult styled(StyledText text);
  // The request to end the shell (quit, exit).
  static CommandResult endShell() { return CommandResult(Kind::EndShell); }
  // The command failed and printed its own report (screen mx): nothing more is printed
  // and the run goes on, but a one-shot run then ends with status 1.
  static CommandResult reportedFailure() { return CommandResult(Kind::ReportedFailure); }

  Kind kind() const { return kind_; }
  const std::string& text() const { return text_; }
  const StyledText& styledText() const { return styled_; }

 private:
  explicit CommandResult(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::string text_;
  StyledText styled_;
};

}  // namespace tolva::shell
