// The shell's reading of commands: the interactive and one-shot line splitters, the joining of
// command-line arguments, completion, the command lookup and the option binder, with the
// program's and the built-in commands' registrations. No command runs. Input: script lines;
// its NUL-separated pieces are also the arguments of a one-shot run.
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

// Every registration of a real run, each with a target that does nothing: binding is what
// is fuzzed, not the commands (which would read and write files).
std::vector<CommandRegistration> registrations() {
  std::ostringstream sink;
  Console console(sink, sink);
  Shell shell(console, RunMode::Interactive, false);
  BuiltinCommands::registerAll(shell, {nullptr, ""});
  TolvaShell tolvaShell(console);
  for (auto& registration : tolvaShell.commandRegistrations()) shell.catalog().add(std::move(registration));
  std::vector<CommandRegistration> all;
  for (const CommandRegistration* registration : shell.catalog().registrations(RunMode::Interactive)) {
    CommandRegistration copy = *registration;
    copy.target = [](const BoundValues&) { return CommandResult::empty(); };
    all.push_back(std::move(copy));
  }
  return all;
}

std::unique_ptr<Shell> shellFor(Console& console, RunMode mode) {
  static const std::vector<CommandRegistration> all = registrations();
  auto shell = std::make_unique<Shell>(console, mode, false);
  for (const auto& registration : all) shell->catalog().add(registration);
  return shell;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(fuzz::textOf(data, size));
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
    SingleLineInput input(LineParser::splitOneShot(line), line);
    fuzz::expectingFailures([&] { shell->run(input); });
  }
  return 0;
}
