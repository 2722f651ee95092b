/*
 * Runs the program from its arguments to its exit status. Settings, field lists and components are
 * made first, and a failure there is reported and returned before any shell exists. The shell is
 * then filled with the built-in commands and those of the components, and it is fed either the
 * joined arguments or lines from standard input. Once the shell has run, a normal end, a failure
 * and a signal all pass through one finishing step, and only then is the status returned.
 */
#include "agent/Application.h"

#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "agent/ComponentRegistry.h"
#include "agent/config/FieldListBinder.h"
#include "runtime/console/Console.h"
#include "runtime/failure/Failure.h"
#include "runtime/settings/Settings.h"
#include "runtime/shell/BuiltinCommands.h"
#include "runtime/shell/CommandCompleter.h"
#include "runtime/shell/LineParser.h"
#include "runtime/shell/LineReaderInputSource.h"
#include "runtime/shell/ParseFailure.h"
#include "runtime/shell/Shell.h"
#include "runtime/terminal/EditLineReader.h"
#include "runtime/terminal/History.h"
#include "runtime/terminal/PlainLineReader.h"
#include "runtime/terminal/Signals.h"
#include "runtime/terminal/StandardDescriptors.h"
#include "runtime/terminal/Terminal.h"

namespace tolva {

namespace {


// Closes the components once, whichever way the run ends.
class ComponentsGuard {
 public:
  void adopt(std::unique_ptr<ProgramComponents> components) { components_ = std::move(components); }
  ProgramComponents* get() { return components_.get(); }
  void close() {
    // The flag is set before the call, so a close that throws is not tried again by the
    // destructor. With nothing adopted yet this does nothing.
    if (components_ && !closed_) {
      closed_ = true;
      components_->close();
    }
  }
  ~ComponentsGuard() {
    // Covers the exits that skip the explicit close, such as an exception while the shell is being
    // set up. An exception leaving a destructor would end the process, so it is dropped here.
    try {
      close();
    } catch (...) {
    }
  }

 private:
  std::unique_ptr<ProgramComponents> components_;
  bool closed_ = false;
};

// The history file in the user's configuration directory, its directory made owner-only.
std::optional<std::string> historyFile(const std::map<std::string, std::string>& environment) {
  std::string base;
  auto xdg = environment.find("XDG_CONFIG_HOME");
  auto home = environment.find("HOME");
  // An empty variable counts as unset. With only HOME=/home/u the result is
  // /home/u/.config/tolva-cli/history; with neither variable there is no path, and the history is
  // neither loaded nor saved.
  if (xdg != environment.end() && !xdg->second.empty()) {
    base = xdg->second;
  } else if (home != environment.end() && !home->second.empty()) {
    base = home->second + "/.config";
  } else {
    return std::nullopt;
  }
  ::mkdir(base.c_str(), 0700);
  // mkdir makes a single level, so the base has to come before the directory inside it.
  std::string directory = base + "/tolva-cli";
  ::mkdir(directory.c_str(), 0700);
  return directory + "/history";
}

bool isParseFailure(std::exception_ptr failure) {
  // An exception_ptr does not reveal its type, so the failure is thrown again and sorted by the
  // catch clauses.
  try {
    std::rethrow_exception(failure);
  } catch (const shell::ParseFailure&) {
    return true;
  } catch (...) {
    return false;
  }
}

// The process's report of a failed run on standard error, naming the main thread.
int reportFailedRun(Console& console, std::exception_ptr cause) {
  // Decided from the cause itself, because the wrapper made next would hide a ParseFailure.
  int status = isParseFailure(cause) ? 2 : 1;
  auto wrapper = std::make_exception_ptr(
      Failure("IllegalStateException", "Failed to execute ApplicationRunner", cause));
  console.errPrint("Exception in thread \"main\" " + describeFailure(wrapper));
  return status;
}

}  // namespace

int Application::main(const std::vector<std::string>& args) {
  // Before anything opens a descriptor of its own; then a signal ends even a slow start-up.
  terminal::openClosedStandardDescriptors();
  terminal::Signals::install();
  Console& console = Console::process();
  ComponentsGuard components;
  const auto environmentList = processEnvironment();
  // The settings take the list, while the map serves lookups by name. Building a map from a range
  // keeps the first entry of a repeated name.
  const std::map<std::string, std::string> environment(environmentList.begin(), environmentList.end());
  std::error_code noDirectory;
  // The error_code form gives an empty path when the working directory cannot be read, where the
  // other form would throw outside the try block below.
  std::filesystem::path workingDirectory = std::filesystem::current_path(noDirectory);

  // Declared outside the try block because the one-shot run below still asks it for the API key.
  std::optional<Settings> settings;
  bool historyEnabled = false;
  try {
    settings.emplace(Settings::load(SettingsInput{args, environmentList, workingDirectory}));
    // Bound while the settings are read, so that lists that cannot be bound end start-up as
    // the settings' own failures do.
    std::vector<FieldListMap::Entry> fieldLists = bindFieldLists(settings->sources());
    historyEnabled = settings->getBool("spring.shell.history.enabled", false);
    components.adopt(ComponentRegistry::start(*settings, std::move(fieldLists), console));
    terminal::Signals::startupDone();
  } catch (const StartupFailure& startup) {
    // A failure in loading the settings or binding the lists comes before anything is adopted, and
    // this call then has no effect.
    components.close();
    console.errPrintln(messageOrTextForm(std::current_exception()));
    return startup.exitStatus();
  } catch (const std::exception&) {
    std::exception_ptr failure = std::current_exception();
    components.close();
    console.errPrint("Exception in thread \"main\" " + describeFailure(failure));
    return 1;
  }

  const terminal::Terminal terminal = terminal::Terminal::detect(environment);
  // One argument of any kind is enough for a one-shot run, even if it only sets a property.
  const shell::RunMode mode = args.empty() ? shell::RunMode::Interactive : shell::RunMode::NonInteractive;
  shell::Shell shell(console, mode, terminal.styles());
  terminal::History history;
  std::optional<std::string> historyPath;
  // A one-shot run leaves historyPath empty, which also keeps the finishing step from saving.
  if (historyEnabled && mode == shell::RunMode::Interactive) {
    historyPath = historyFile(environment);
    if (historyPath) history.load(*historyPath);
  }

  shell::BuiltinCommands::registerAll(
      shell, {mode == shell::RunMode::Interactive ? &history : nullptr, terminal.clearSequence()});
  for (auto& registration : components.get()->commandRegistrations()) {
    // The search finds nothing both in an empty group and in one of only spaces and tabs, so both
    // become Default.
    if (registration.group.find_first_not_of(" \t") == std::string::npos) registration.group = "Default";
    shell.catalog().add(std::move(registration));
  }
  shell.setCommandHooks(terminal::Signals::enterCommand, terminal::Signals::leaveCommand);
  // Every end of the run: the history (when a file is set) is saved and the components closed.
  auto finish = [&] {
    console.flush();
    if (historyPath) history.save(*historyPath);
    components.close();
  };

  std::exception_ptr failure;
  try {
    if (mode == shell::RunMode::NonInteractive) {
      // A signal that arrived during start-up ends the run here, before the command is started.
      terminal::Signals::throwIfPending();
      // The arguments were read as settings already; what the shell shows of them never
      // holds the API key.
      std::vector<std::string> shown;
      const std::string apiKey = settings->apiKey().value_or("");
      for (const auto& argument : args) shown.push_back(argumentForDisplay(argument, apiKey));
      // Both the words and the line text given to the shell come from this one string, so the
      // command is run from the arguments in their display form.
      std::string line = shell::LineParser::joinArguments(shown);
      shell::SingleLineInput input(shell::LineParser::splitOneShot(line), line);
      shell.run(input);
    } else {
      ProgramComponents& promptProvider = *components.get();
      auto prompt = [&] {
        // Pushes out what the last command printed, so that it appears ahead of the prompt.
        console.flush();
        return promptProvider.prompt();
      };
      std::unique_ptr<terminal::LineReader> reader;
      if (terminal.interactive()) {
        const shell::CommandCatalog& catalog = shell.catalog();
        // The catalog is captured by reference; it belongs to the shell, which is declared earlier
        // and so outlives the reader.
        reader = std::make_unique<terminal::EditLineReader>([&catalog](const std::string& before) {
          return shell::CommandCompleter::candidates(catalog, shell::RunMode::Interactive, before);
        });
      } else {
        // The flush makes a text without a line end visible before the reader waits for input.
        reader = std::make_unique<terminal::PlainLineReader>(STDIN_FILENO, [&console](const std::string& text) {
          console.print(text);
          console.flush();
        });
      }
      shell::LineReaderInputSource input(*reader, history, prompt);
      shell.run(input);
    }
  } catch (const terminal::SignalExit& signal) {
    // This clause has to stand before the catch-all, which would turn a signal into an ordinary
    // failed run. The status is 128 plus the signal number: 130 for SIGINT (2), 143 for SIGTERM
    // (15).
    finish();
    return 128 + signal.signal;
  } catch (...) {
    // Kept for later, so that the history is saved and the components are closed before the
    // failure is reported.
    failure = std::current_exception();
  }

  finish();
  if (failure) return reportFailedRun(console, failure);
  // Asked only after the failure, so a run that both failed and has a signal pending returns 1 or
  // 2.
  if (int signal = terminal::Signals::pending(); signal != 0) return 128 + signal;
  // A screening that stopped at a failure must not read as success to a calling script.
  if (mode == shell::RunMode::NonInteractive && shell.commandReportedFailure()) return 1;
  // An interactive session ends here even when some of its commands reported failures.
  return 0;
}

}  // namespace tolva
