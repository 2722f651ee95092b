#include "runtime/shell/OptionBinder.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

namespace tolva::shell {

namespace {

// Index of the option the word names with its prefix, or -1.
int optionNamed(const std::vector<OptionSpec>& options, const std::string& word) {
  for (size_t i = 0; i < options.size(); ++i) {
    for (const auto& name : options[i].longNames) {
      if (word == "--" + name) return static_cast<int>(i);
    }
    for (const auto& name : options[i].shortNames) {
      if (word == "-" + name) return static_cast<int>(i);
    }
  }
  return -1;
}

// A word in option form that names no option: "--anything", or "-" and letters only.
bool looksLikeOption(const std::string& word) {
  if (word.rfind("--", 0) == 0) return true;
  if (word.size() < 2 || word[0] != '-') return false;
  return std::all_of(word.begin() + 1, word.end(),
                     [](unsigned char c) { return std::isalpha(c) != 0; });
}

void setValue(BoundValues& values, const OptionSpec& option, std::vector<std::string> words) {
  if (option.isList()) {
    values.setList(option.key(), std::move(words));
    return;
  }
  std::string joined;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) joined += ',';
    joined += words[i];
  }
  values.setText(option.key(), std::move(joined));
}

}  // namespace

std::string OptionBinder::missingOptionMessage(const OptionSpec& option) {
  std::string message = "Missing mandatory option '" + option.displayName() + "'";
  if (!option.description.empty()) message += ", " + option.description;
  return message;
}

std::string OptionBinder::unrecognisedOptionMessage(const std::string& word) {
  return "Unrecognised option '" + word + "'";
}

std::string OptionBinder::notEnoughArgumentsMessage(const OptionSpec& option) {
  std::string name = option.longNames.empty()
                         ? (option.shortNames.empty() ? "" : option.shortNames.front())
                         : option.longNames.front();
  return "Not enough arguments for option '" + name + "', requires at least '" +
         std::to_string(option.arityMin) + "'";
}

BindResult OptionBinder::bind(const CommandRegistration& registration,
                              const std::vector<std::string>& words, size_t commandWordCount) {
  const std::vector<OptionSpec> options = registration.optionsWithHelp();
  const int helpIndex = static_cast<int>(options.size()) - 1;
  BindResult result;

  std::vector<std::string> unrecognised;
  std::vector<std::string> positional;
  std::map<int, std::vector<std::string>> named;  // option index -> its words
  int current = -1;  // the option whose words are being collected

  for (size_t i = std::min(commandWordCount, words.size()); i < words.size(); ++i) {
    const std::string& word = words[i];
    int index = optionNamed(options, word);
    if (index >= 0) {
      if (index == helpIndex) result.helpRequested = true;
      named[index].clear();
      current = index;
      continue;
    }
    // An unrecognised option is reported and otherwise passed over: it is no option name,
    // so it neither starts nor ends any option's words.
    if (looksLikeOption(word)) {
      unrecognised.push_back(word);
      continue;
    }
    if (current >= 0) {
      const OptionSpec& option = options[static_cast<size_t>(current)];
      auto& taken = named[current];
      if (option.arityMax < 0 || taken.size() < static_cast<size_t>(option.arityMax)) {
        taken.push_back(word);
        continue;
      }
      current = -1;  // the option is full: later values are positional again
    }
    positional.push_back(word);
  }

  std::vector<std::string> notEnough;
  for (auto& [index, taken] : named) {
    const OptionSpec& option = options[static_cast<size_t>(index)];
    if (index == helpIndex) continue;
    if (taken.size() < static_cast<size_t>(option.arityMin)) {
      notEnough.push_back(notEnoughArgumentsMessage(option));
    }
    if (!taken.empty()) setValue(result.values, option, taken);
  }

  // Positional binding: the options not given by name that have a position.
  std::vector<size_t> byPosition;
  for (size_t i = 0; i < options.size(); ++i) {
    if (options[i].position >= 0 && named.count(static_cast<int>(i)) == 0) byPosition.push_back(i);
  }
  std::stable_sort(byPosition.begin(), byPosition.end(), [&](size_t a, size_t b) {
    return options[a].position < options[b].position;
  });
  size_t next = 0;
  for (size_t i : byPosition) {
    if (next >= positional.size()) break;
    const OptionSpec& option = options[i];
    size_t take = 1;
    if (byPosition.size() == 1) {
      take = positional.size() - next;
      if (option.arityMax >= 0) take = std::min(take, static_cast<size_t>(option.arityMax));
    }
    if (take == 0) continue;
    std::vector<std::string> taken(positional.begin() + static_cast<long>(next),
                                   positional.begin() + static_cast<long>(next + take));
    next += take;
    setValue(result.values, option, std::move(taken));
  }

  // Defaults for what is still unset, then the mandatory check. An option given by name
  // without a word keeps no value and gets no default.
  std::vector<std::string> missing;
  for (size_t i = 0; i < options.size(); ++i) {
    const OptionSpec& option = options[i];
    if (static_cast<int>(i) == helpIndex) continue;
    bool givenByName = named.count(static_cast<int>(i)) != 0;
    if (!result.values.has(option.key()) && !givenByName && option.defaultValue) {
      setValue(result.values, option, {*option.defaultValue});
    }
    if (option.mandatory && !result.values.has(option.key())) {
      missing.push_back(missingOptionMessage(option));
    }
  }

  for (const auto& word : unrecognised) result.messages.push_back(unrecognisedOptionMessage(word));
  for (auto& message : notEnough) result.messages.push_back(std::move(message));
  for (auto& message : missing) result.messages.push_back(std::move(message));
  return result;
}

}  // namespace tolva::shell
