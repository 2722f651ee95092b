/*
 * Compares the help texts with their complete expected form, blanks and empty lines included.
 * commandList renders an overview of the registrations it is given, and commandHelp renders the
 * page of a single command. Both return a text whose render(bool) adds the bold codes or leaves
 * them out. Some tests take their registrations from a Shell with the built-in commands, others
 * build them by hand, so a changed built-in description shows up here as well.
 */
#include "runtime/shell/HelpRenderer.h"

#include <gtest/gtest.h>

#include <sstream>

#include "runtime/shell/BuiltinCommands.h"
#include "runtime/shell/Shell.h"
#include "runtime/shell/TestRegistrations.h"

namespace tolva::shell {
namespace {

class HelpRendererTest : public ::testing::Test {
 protected:
  std::ostringstream out, err;
  Console console{out, err};

  // The two test commands go in next to the built-in ones, so a list has two groups. screen mx is
  // added before query api, which lets the list tests show that the order of adding does not
  // decide the output.
  std::unique_ptr<Shell> shellFor(RunMode mode) {
    auto shell = std::make_unique<Shell>(console, mode, false);
    BuiltinCommands::registerAll(*shell, {});
    shell->catalog().add(testing::screenMx());
    shell->catalog().add(testing::queryApi());
    return shell;
  }
};

TEST_F(HelpRendererTest, InteractiveCommandList) {
  auto shell = shellFor(RunMode::Interactive);
  // An alias shares the line of its command, as in "quit, exit". Commands without a description
  // keep the colon and the blank after it, so the trailing blanks in the expected text matter.
  EXPECT_EQ(HelpRenderer::commandList(shell->catalog().registrations(RunMode::Interactive)).render(false),
            "AVAILABLE COMMANDS\n"
            "\n"
            "Built-In Commands\n"
            "       clear: Clear the shell screen.\n"
            "       help: Display help about available commands\n"
            "       history: Display or save the history of previously run commands\n"
            "       quit, exit: Exit the shell.\n"
            "       script: Read and execute commands from a file.\n"
            "       stacktrace: Display the full stacktrace of the last error.\n"
            "       version: Show version info\n"
            "\n"
            "Tolva Shell\n"
            "       query api: \n"
            "       screen mx: \n");
}

TEST_F(HelpRendererTest, OneShotCommandListHasNoInteractiveOnlyCommands) {
  auto shell = shellFor(RunMode::NonInteractive);
  // clear, quit and stacktrace are gone. The choice is made by registrations(), which takes the
  // run mode; commandList prints what it receives.
  EXPECT_EQ(HelpRenderer::commandList(shell->catalog().registrations(RunMode::NonInteractive)).render(false),
            "AVAILABLE COMMANDS\n"
            "\n"
            "Built-In Commands\n"
            "       help: Display help about available commands\n"
            "       history: Display or save the history of previously run commands\n"
            "       script: Read and execute commands from a file.\n"
            "       version: Show version info\n"
            "\n"
            "Tolva Shell\n"
            "       query api: \n"
            "       screen mx: \n");
}

TEST_F(HelpRendererTest, StyledListMarksHeadingsGroupsAndCommandsBold) {
  CommandRegistration quit;
  quit.command = "quit";
  quit.aliases = {"exit"};
  quit.group = "G";
  quit.description = "Exit the shell.";
  // The bold part takes in the alias and the colon, but neither the indentation nor the
  // description.
  EXPECT_EQ(HelpRenderer::commandList({&quit}).render(true),
            "\x1b[1mAVAILABLE COMMANDS\x1b[0m\n\n\x1b[1mG\x1b[0m\n"
            "       \x1b[1mquit, exit:\x1b[0m Exit the shell.\n");
}

TEST_F(HelpRendererTest, GroupsAndCommandsSortByCharacterCode) {
  CommandRegistration b, a, lower, blank;
  b.command = "b";
  b.group = "beta";
  a.command = "a";
  a.group = "Zeta";
  lower.command = "Z";
  lower.group = "beta";
  blank.command = "x";
  blank.group = "  ";
  // Capitals come before small letters: Zeta stands before beta, and within beta Z stands before
  // b. A group of blanks only is shown as Default and sorted under that name.
  EXPECT_EQ(HelpRenderer::commandList({&b, &a, &lower, &blank}).render(false),
            "AVAILABLE COMMANDS\n\nDefault\n       x: \n\nZeta\n       a: \n\nbeta\n       Z: \n       b: \n");
}

TEST_F(HelpRendererTest, QueryApiHelp) {
  // Square brackets in the synopsis do not mean optional: --searchParam has them and is mandatory,
  // --help has none and is optional. An option without a description leaves an empty line between
  // its name and its [Mandatory] mark.
  EXPECT_EQ(HelpRenderer::commandHelp(testing::queryApi()).render(false),
            "NAME\n"
            "       query api - \n"
            "\n"
            "SYNOPSIS\n"
            "       query api [--searchParam String] [--searchValue String] --help \n"
            "\n"
            "OPTIONS\n"
            "       --searchParam String\n"
            "\n"
            "       [Mandatory]\n"
            "\n"
            "       --searchValue String\n"
            "\n"
            "       [Mandatory]\n"
            "\n"
            "       --help or -h \n"
            "       help for query api\n"
            "       [Optional]\n");
}

TEST_F(HelpRendererTest, ScreenMxHelpShowsTheDefault) {
  // A default value makes the option optional and is printed in the same brackets, here as
  // "default = .". In the synopsis the option then stands without brackets.
  EXPECT_EQ(HelpRenderer::commandHelp(testing::screenMx()).render(false),
            "NAME\n"
            "       screen mx - \n"
            "\n"
            "SYNOPSIS\n"
            "       screen mx --directory String --help \n"
            "\n"
            "OPTIONS\n"
            "       --directory String\n"
            "\n"
            "       [Optional, default = .]\n"
            "\n"
            "       --help or -h \n"
            "       help for screen mx\n"
            "       [Optional]\n");
}

TEST_F(HelpRendererTest, BuiltInHelpTextsWithTypesAliasesAndStyles) {
  auto shell = shellFor(RunMode::Interactive);
  const auto* quit = shell->catalog().find("quit", RunMode::Interactive);
  // Stops the test here on null, since quit is dereferenced below.
  ASSERT_NE(quit, nullptr);
  // Headings and the command in the synopsis are bold, while the name line and the alias are
  // plain. The last section appears because quit has an alias; the pages of query api and screen
  // mx end after the options.
  EXPECT_EQ(HelpRenderer::commandHelp(*quit).render(true),
            "\x1b[1mNAME\x1b[0m\n"
            "       quit - Exit the shell.\n"
            "\n"
            "\x1b[1mSYNOPSIS\x1b[0m\n"
            "       \x1b[1mquit\x1b[0m --help \n"
            "\n"
            "\x1b[1mOPTIONS\x1b[0m\n"
            "       --help or -h \n"
            "       help for quit\n"
            "       [Optional]\n"
            "\n"
            "\x1b[1mALSO KNOWN AS\x1b[0m\n"
            "       exit\n");
  const auto* help = shell->catalog().find("help", RunMode::Interactive);
  // Only this fragment is compared. The type String[] marks an option that takes several words,
  // and the description fills the line that is empty for query api.
  EXPECT_NE(HelpRenderer::commandHelp(*help).render(false).find(
                "       --command or -C String[]\n       The command to obtain help for.\n       [Optional]\n"),
            std::string::npos);
  const auto* script = shell->catalog().find("script", RunMode::Interactive);
  // The type name shown is File here, not String, and the mandatory option is again in brackets.
  EXPECT_NE(HelpRenderer::commandHelp(*script).render(false).find(
                "       script [--file File] --help \n"),
            std::string::npos);
}

}  // namespace
}  // namespace tolva::shell
