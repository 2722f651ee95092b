/*
 * Collects completion words by splitting both the typed text and each command text into words and
 * comparing them, then adds the options of the longest command matched.
 */
#include "runtime/shell/CommandCompleter.h"

#include <algorithm>

#include "runtime/shell/LineParser.h"

namespace tolva::shell {

std::vector<std::string> CommandCompleter::candidates(const CommandCatalog& catalog, RunMode mode,
                                                      const std::string& before) {
  std::vector<std::string> words = LineParser::splitInteractive(before).words;
  std::vector<std::string> out;
  for (const std::string& text : catalog.commandTexts(mode)) {
    std::vector<std::string> commandWords = LineParser::splitInteractive(text).words;
    // All typed words must equal the command's leading words, and one more must remain to offer:
    // after "show", the command "show all" gives "all". With no words typed, each command offers
    // its first.
    if (commandWords.size() > words.size() &&
        std::equal(words.begin(), words.end(), commandWords.begin())) {
      out.push_back(commandWords[words.size()]);
    }
  }
  std::string lineText;
  for (size_t i = 0; i < words.size(); ++i) lineText += (i > 0 ? " " : "") + words[i];
  CommandMatch match = catalog.longestMatch(lineText, mode);
  if (match.registration != nullptr) {
    for (const OptionSpec& option : match.registration->optionsWithHelp()) {
      for (const auto& name : option.longNames) out.push_back("--" + name);
    }
  }
  // Commands that share a word offer it repeatedly, and unique removes only adjacent duplicates,
  // so the sort must come first.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace tolva::shell
