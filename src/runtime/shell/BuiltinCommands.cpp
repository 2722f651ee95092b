/*
 * Implements the built-in commands and registers them in the shell's catalog. registerAll fills
 * one CommandRegistration per command and binds its target to a lambda, which calls a helper above
 * or answers directly. Those lambdas capture the shell by reference and the history by pointer, so
 * both must outlive any call of the commands. Output is mostly returned as a CommandResult, but
 * clear and stacktrace write to the console themselves and return an empty result.
 */
#include "runtime/shell/BuiltinCommands.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "runtime/failure/Failure.h"
#include "runtime/shell/HelpRenderer.h"
#include "runtime/shell/ScriptInputSource.h"

namespace tolva::shell {

namespace {

constexpr const char* kGroup = "Built-In Commands";

// Text made up of whitespace alone gives an empty string.
std::string trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n\f\v");
  if (begin == std::string::npos) return {};
  size_t end = text.find_last_not_of(" \t\r\n\f\v");
  return text.substr(begin, end - begin + 1);
}

// Options, aliases and interaction mode keep their defaults, so a command exists in both run modes
// unless registerAll narrows it.
CommandRegistration builtin(std::string command, std::string description) {
  CommandRegistration registration;
  registration.command = std::move(command);
  registration.group = kGroup;
  registration.description = std::move(description);
  return registration;
}

// Without words it lists the commands of the current mode. Otherwise the words are trimmed and
// joined with single blanks to form the command text, which must equal a command or alias exactly.
// A command that the mode excludes, such as clear in a non-interactive run, counts as unknown.
CommandResult help(Shell& shell, const BoundValues& values) {
  auto words = values.getList("command");
  if (!words || words->empty()) {
    return CommandResult::styled(HelpRenderer::commandList(shell.catalog().registrations(shell.mode())));
  }
  std::string text;
  for (size_t i = 0; i < words->size(); ++i) {
    if (i > 0) text += ' ';
    text += trim((*words)[i]);
  }
  const CommandRegistration* registration = shell.catalog().find(text, shell.mode());
  if (registration == nullptr) {
    throw Failure("IllegalArgumentException", "Unknown command '" + text + "'");
  }
  return CommandResult::styled(HelpRenderer::commandHelp(*registration));
}

// How deeply scripts may run scripts; a script that runs itself stops here instead of
// overflowing the stack.
constexpr int kMaxScriptDepth = 64;

// Runs a file's lines through the same shell, so a line may call script again and re-enter this
// function. The depth counter is static and so shared by all nested calls.
CommandResult script(Shell& shell, const BoundValues& values) {
  static int depth = 0;
  std::string path = values.getText("file").value_or("");
  std::ifstream in(path, std::ios::binary);
  // errno is read at once, before another call can overwrite it.
  if (!in) throw BuiltinCommands::fileFailure(path, errno);
  // Opening a directory for reading can succeed on POSIX systems, so it needs its own check to be
  // reported as a file failure.
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    throw BuiltinCommands::fileFailure(path, EISDIR);
  }
  // Calls at depths 0 to 63 proceed, so 64 scripts can be active and the next one throws.
  if (depth >= kMaxScriptDepth) throw StackExhaustion();
  // The destructor lowers the count even when the run throws, so a failed script does not use up
  // depth for later ones.
  struct Nesting {
    Nesting() { ++depth; }
    ~Nesting() { --depth; }
  } nesting;
  ScriptInputSource source(in);
  shell.run(source);
  return CommandResult::empty();
}

// Without a file the entries come back as a list to print; with one, they replace the file's
// content. A null history behaves like an empty one.
CommandResult history(const terminal::History* kept, const BoundValues& values) {
  static const std::vector<std::string> none;
  const std::vector<std::string>& entries = kept ? kept->entries() : none;
  auto path = values.getText("file");
  if (!path) return CommandResult::list(entries);
  std::ofstream out(*path, std::ios::binary | std::ios::trunc);
  if (!out) throw BuiltinCommands::fileFailure(*path, errno);
  // Binary mode keeps the explicit CR LF line ends as written on every platform.
  for (const auto& entry : entries) out << entry << "\r\n";
  // Closing flushes the buffer, so a write error that shows up late is still caught by the check
  // below.
  out.close();
  if (!out) throw BuiltinCommands::fileFailure(*path, errno);
  return CommandResult::list({"Wrote " + std::to_string(entries.size()) + " entries to " + *path});
}

}  // namespace

// The message reads like "a.txt (No such file or directory)".
Failure BuiltinCommands::fileFailure(const std::string& path, int error) {
  return Failure("FileNotFoundException", path + " (" + std::strerror(error) + ")");
}

void BuiltinCommands::registerAll(Shell& shell, Context context) {
  CommandCatalog& catalog = shell.catalog();

  CommandRegistration helpCommand = builtin("help", "Display help about available commands");
  // The type "String[]" makes this a list option, and the default arity sets no upper limit, so a
  // command text of several words can be given.
  OptionSpec command;
  command.longNames = {"command"};
  command.shortNames = {"C"};
  command.position = 0;
  command.description = "The command to obtain help for.";
  command.typeName = "String[]";
  helpCommand.options = {command};
  helpCommand.target = [&shell](const BoundValues& values) { return help(shell, values); };
  catalog.add(std::move(helpCommand));

  CommandRegistration clear = builtin("clear", "Clear the shell screen.");
  clear.interactionMode = InteractionMode::InteractiveOnly;
  // The sequence is copied into the lambda because context ends with this call.
  clear.target = [&shell, sequence = context.clearSequence](const BoundValues&) {
    if (!sequence.empty()) {
      shell.console().print(sequence);
      shell.console().flush();
    }
    return CommandResult::empty();
  };
  catalog.add(std::move(clear));

  CommandRegistration quit = builtin("quit", "Exit the shell.");
  quit.aliases = {"exit"};
  quit.interactionMode = InteractionMode::InteractiveOnly;
  // Ending the shell is only requested here, through the result's kind.
  quit.target = [](const BoundValues&) { return CommandResult::endShell(); };
  catalog.add(std::move(quit));

  CommandRegistration stacktrace = builtin("stacktrace", "Display the full stacktrace of the last error.");
  stacktrace.interactionMode = InteractionMode::InteractiveOnly;
  stacktrace.target = [&shell](const BoundValues&) {
    // Without an earlier failure the command prints nothing.
    if (shell.lastFailure()) {
      shell.console().print(describeFailure(shell.lastFailure()));
      shell.console().flush();
    }
    return CommandResult::empty();
  };
  catalog.add(std::move(stacktrace));

  CommandRegistration scriptCommand = builtin("script", "Read and execute commands from a file.");
  OptionSpec file;
  file.longNames = {"file"};
  file.position = 0;
  // Exactly one word is taken when the option is given by name; position 0 also lets the path
  // stand without a name.
  file.arityMin = 1;
  file.arityMax = 1;
  file.mandatory = true;
  file.typeName = "File";
  scriptCommand.options = {file};
  scriptCommand.target = [&shell](const BoundValues& values) { return script(shell, values); };
  catalog.add(std::move(scriptCommand));

  CommandRegistration historyCommand =
      builtin("history", "Display or save the history of previously run commands");
  // Not mandatory, since leaving the file out selects the display form.
  OptionSpec saveTo;
  saveTo.longNames = {"file"};
  saveTo.position = 0;
  saveTo.description = "A file to save history to.";
  saveTo.typeName = "File";
  historyCommand.options = {saveTo};
  historyCommand.target = [kept = context.history](const BoundValues& values) {
    return history(kept, values);
  };
  catalog.add(std::move(historyCommand));

  CommandRegistration version = builtin("version", "Show version info");
  version.target = [](const BoundValues&) { return CommandResult::styled(StyledText()); };
  catalog.add(std::move(version));
}

}  // namespace tolva::shell
