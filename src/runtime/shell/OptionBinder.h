#pragma once

#include <string>
#include <vector>

#include "runtime/shell/BoundValues.h"
#include "runtime/shell/CommandRegistration.h"

namespace tolva::shell {

// The outcome of binding one command's words.
struct BindResult {
  BoundValues values;
  std::vector<std::string> messages;  // parser messages; empty when binding succeeded
  bool helpRequested = false;         // --help or -h stood after the command's words
};

// Binds the words after a command's own words to its options: by name, then by position,
// then defaults; problems become parser messages, never failures.
class OptionBinder {
 public:
  // words: the line's words with the command's own words first; commandWordCount: how many
  // of them make up the command text.
  static BindResult bind(const CommandRegistration& registration,
                         const std::vector<std::string>& words, size_t commandWordCount);

  // "Missing mandatory option '--name'" with ", description" when the option has one.
  static std::string missingOptionMessage(const OptionSpec& option);
  // "Unrecognised option '<word>'".
  static std::string unrecognisedOptionMessage(const std::string& word);
  // "Not enough arguments for option '<name>', requires at least '<n>'".
  static std::string notEnoughArgumentsMessage(const OptionSpec& option);
};

}  // namespace tolva::shell
