#include "runtime/shell/Shell.h"

#include <new>

#include "runtime/console/Colors.h"
#include "runtime/console/TerminalText.h"
#include "runtime/failure/Failure.h"
#include "runtime/shell/CommandNotFoundFailure.h"
#include "runtime/shell/OptionBinder.h"
#include "runtime/shell/ParseFailure.h"

namespace tolva::shell {

namespace {

bool isBlank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

std::string trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n\f\v");
  if (begin == std::string::npos) return {};
  size_t end = text.find_last_not_of(" \t\r\n\f\v");
  return text.substr(begin, end - begin + 1);
}

// How many of the words make up the command text (words may hold blanks themselves).
size_t commandWordCount(const std::vector<std::string>& words, const std::string& commandText) {
  // Compares lengths only: for the command text "a b", the words {"a", "b", "x"} give 2, while {"a
  // b", "x"} give 1 because the first word already covers it.
  std::string joined;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += words[i];
    if (joined.size() >= commandText.size()) return i + 1;
  }
  return words.size();
}

// Rethrows to find the dynamic type and gives null when it is not a T. The failure must not be
// null, and the result owns nothing: use it only while an exception_ptr still holds the exception.
template <typename T>
const T* failureAs(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const T& typed) {
    return &typed;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

Shell::Shell(Console& console, RunMode mode, bool styles)
    : console_(console), mode_(mode), styles_(styles) {}

void Shell::setCommandHooks(std::function<void()> onStart, std::function<void()> onEnd) {
  onCommandStart_ = std::move(onStart);
  onCommandEnd_ = std::move(onEnd);
}

void Shell::run(InputSource& input) {
  for (;;) {
    InputEvent event;
    try {
      event = input.next();
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception&) {
      reportFailure(std::current_exception());
      continue;
    }
    if (event.kind != InputEvent::Kind::Line) return;

    Outcome outcome = evaluate(event.words);
    if (outcome.kind == Outcome::Kind::Result || outcome.kind == Outcome::Kind::Failure) {
      report(outcome);
    }
    if (mode_ == RunMode::NonInteractive) {
      if (outcome.kind == Outcome::Kind::Result &&
          outcome.result.kind() == CommandResult::Kind::ReportedFailure) {
        commandReportedFailure_ = true;
      }
      if (outcome.kind == Outcome::Kind::Failure) std::rethrow_exception(outcome.failure);
      if (outcome.handledParseFailure) std::rethrow_exception(outcome.handledParseFailure);
    }
    if (outcome.kind == Outcome::Kind::EndShell) return;
  }
}

Outcome Shell::evaluate(const std::vector<std::string>& words) {
  Outcome outcome;
  if (words.empty() || (words.size() == 1 && isBlank(words[0]))) return outcome;
  // Searching backwards from position 0 tests the prefix only, so a line whose first word starts
  // with // is a comment, while a later // is ordinary text.
  if (trim(words[0]).rfind("//", 0) == 0) return outcome;

  // Empty words are dropped before matching, and the same list goes on to binding, so the count of
  // command words fits the list the binder sees.
  std::vector<std::string> kept;
  for (const auto& word : words) {
    if (!word.empty()) kept.push_back(word);
  }
  std::string lineText;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) lineText += ' ';
    lineText += kept[i];
  }
  lineText = trim(lineText);

  CommandMatch match = catalog_.longestMatch(lineText, mode_);
  if (match.registration == nullptr) {
    outcome.kind = Outcome::Kind::Failure;
    outcome.failure = std::make_exception_ptr(CommandNotFoundFailure(kept));
    return outcome;
  }
  return execute(*match.registration, match.commandText, kept);
}

Outcome Shell::execute(const CommandRegistration& registration, const std::string& commandText,
                       const std::vector<std::string>& words) {
  Outcome outcome;
  struct Scope {
    Shell& shell;
    explicit Scope(Shell& s) : shell(s) {
      if (shell.onCommandStart_) shell.onCommandStart_();
    }
    ~Scope() {
      if (shell.onCommandEnd_) shell.onCommandEnd_();
    }
  };

  try {
    Scope scope(*this);
    BindResult bound = OptionBinder::bind(registration, words, commandWordCount(words, commandText));
    CommandResult result = CommandResult::empty();
    if (bound.helpRequested) {
      const CommandRegistration* help = catalog_.find("help", mode_);
      if (help == nullptr || !help->target) throw CommandNotFoundFailure(words);
      BoundValues values;
      values.setList("command", {registration.command});
      result = help->target(values);
    } else if (!bound.messages.empty()) {
      throw ParseFailure(std::move(bound.messages));
    } else {
      result = registration.target ? registration.target(bound.values) : CommandResult::empty();
    }
    if (result.kind() == CommandResult::Kind::EndShell) {
      outcome.kind = Outcome::Kind::EndShell;
    } else {
      outcome.kind = Outcome::Kind::Result;
      outcome.result = std::move(result);
    }
    return outcome;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    outcome.failure = std::current_exception();
  }

  // The one failure resolver: a parse failure has its messages written at once and the
  // line's result becomes empty.
  if (const ParseFailure* parse = failureAs<ParseFailure>(outcome.failure)) {
    std::string text;
    for (const auto& message : parse->messages()) {
      text += color::kRed;
      text += terminalText(message);  // quotes words of the line, which a script file may give
      text += color::kReset;
      text += '\n';
    }
    if (!text.empty()) {
      console_.print(text);
      console_.flush();
    }
    outcome.kind = Outcome::Kind::Result;
    outcome.result = CommandResult::empty();
    outcome.handledParseFailure = outcome.failure;
    outcome.failure = nullptr;
    return outcome;
  }
  outcome.kind = Outcome::Kind::Failure;
  return outcome;
}

void Shell::report(const Outcome& outcome) {
  if (outcome.kind == Outcome::Kind::Failure) {
    if (failureAs<CommandNotFoundFailure>(outcome.failure)) {
      console_.println(std::string(color::kRed) + messageOrTextForm(outcome.failure) + color::kReset);
      console_.flush();
      return;
    }
    reportFailure(outcome.failure);
    return;
  }
  if (outcome.kind != Outcome::Kind::Result) return;
  const CommandResult& result = outcome.result;
  switch (result.kind()) {
    case CommandResult::Kind::Empty:
    case CommandResult::Kind::EndShell:
    case CommandResult::Kind::ReportedFailure:
      return;
    case CommandResult::Kind::Text:
      console_.println(result.text());
      console_.flush();
      return;
    case CommandResult::Kind::Styled:
      console_.println(result.styledText().render(styles_));
      console_.flush();
      return;
  }
}

void Shell::reportFailure(std::exception_ptr failure) {
  lastFailure_ = failure;
  console_.println(std::string(color::kRed) + messageOrTextForm(failure) + color::kReset);
  if (mode_ == RunMode::Interactive) {
    console_.println(std::string(color::kRed) +
                     "Details of the error have been omitted. You can use the " + color::kBold +
                     "stacktrace" + color::kBoldOff + " command to print the full stacktrace." +
                     color::kReset);
  } else {
    std::string description = describeFailure(failure);
    // Drops one final line break so that the reset code follows the description's last line
    // instead of landing on a line of its own.
    if (!description.empty() && description.back() == '\n') description.pop_back();
    console_.println(std::string(color::kRed) + description + color::kReset);
  }
  console_.flush();
}

}  // namespace tolva::shell
