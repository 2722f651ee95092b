// The shell's reading of commands: the interactive and one-shot line splitters, the joining of
// command-line arguments, completion, the command lookup, the option binder and help, with the
// program's and the built-in commands' registrations. Input: script lines; its NUL-separated
// pieces are also the arguments of a one-shot run.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "agent/shell/TolvaShell.h"
#include "runtime/shell/BuiltinCommands.h"
#include "runtime/shell/CommandCompleter.h"
#include "runtime/shell/LineParser.h"
#include "runtime/shell/ScriptInputSource.h"
#include "runtime/shell/Shell.h"

namespace {

using namespace tolva;
using namespace tolva::shell;

CommandResult nothing(const BoundValues&) { return CommandResult::empty(); }

// A shell with every command of a real run. The commands that read or write files or the
// service (script, history, screen mx, query api) do nothing here: binding is what is fuzzed.
std::unique_ptr<Shell> shellFor(Console& console, RunMode mode) {
  auto shell = std::make_unique<Shell>(console, mode, false);
  BuiltinCommands::registerAll(*shell, {nullptr, ""});
  for (const char* fileCommand : {"script", "history"}) {
    if (const CommandRegistration* registration = shell->catalog().find(fileCommand, RunMode::Interactive)) {
      CommandRegistration inert = *registration;
      inert.target = nothing;
      shell->catalog().add(std::move(inert));
    }
  }
  TolvaShell tolvaShell(console);
  for (auto& registration : tolvaShell.commandRegistrations()) {
    registration.target = nothing;
    shell->catalog().add(std::move(registration));
  }
  return shell;
}

}  // namespace

void tolva::fuzz::fuzzOne(std::string_view input) {
  const std::string text(input);
  std::ostringstream sink;
  Console console(sink, sink);

  // The interactive shell reading the input as a script.
  {
    std::unique_ptr<Shell> shell = shellFor(console, RunMode::Interactive);
    std::istringstream in(text);
    ScriptInputSource script(in);
    fuzz::expectingFailures([&] { shell->run(script); });
    for (const std::string& word : LineParser::splitInteractive(text).words) LineParser::clean(word);
    CommandCompleter::candidates(shell->catalog(), RunMode::Interactive, text);
  }

  // A one-shot run whose arguments are the NUL-separated pieces.
  {
    std::vector<std::string> args;
    std::size_t start = 0;
    for (std::size_t nul; (nul = text.find('\0', start)) != std::string::npos; start = nul + 1) {
      args.push_back(text.substr(start, nul - start));
    }
    args.push_back(text.substr(start));
    const std::string line = LineParser::joinArguments(args);
    std::unique_ptr<Shell> shell = shellFor(console, RunMode::NonInteractive);
    SingleLineInput oneShot(LineParser::splitOneShot(line), line);
    fuzz::expectingFailures([&] { shell->run(oneShot); });
  }
}
