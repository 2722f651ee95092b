/*
 * Keeps the command registrations in the order they were added and answers lookups by text. The
 * queries go through registrations(), which filters by run mode, so a command hidden in a mode can
 * be neither listed, found nor matched. Registrations are held by unique_ptr, so pointers handed
 * out stay valid while later additions grow the vector.
 */
#include "runtime/shell/CommandCatalog.h"

namespace tolva::shell {

bool CommandCatalog::exists(const CommandRegistration& registration, RunMode mode) {
  return mode == RunMode::Interactive ||
         registration.interactionMode != InteractionMode::InteractiveOnly;
}

// Only the main command text is compared, not aliases. A replacement is assigned into the existing
// object, so it keeps its place in the order, and pointers already handed out see the new content.
void CommandCatalog::add(CommandRegistration registration) {
  for (auto& existing : registrations_) {
    if (existing->command == registration.command) {
      *existing = std::move(registration);
      return;
    }
  }
  registrations_.push_back(std::make_unique<CommandRegistration>(std::move(registration)));
}

std::vector<const CommandRegistration*> CommandCatalog::registrations(RunMode mode) const {
  std::vector<const CommandRegistration*> out;
  for (const auto& registration : registrations_) {
    if (exists(*registration, mode)) out.push_back(registration.get());
  }
  return out;
}

std::vector<std::string> CommandCatalog::commandTexts(RunMode mode) const {
  std::vector<std::string> out;
  for (const CommandRegistration* registration : registrations(mode)) {
    out.push_back(registration->command);
    for (const auto& alias : registration->aliases) out.push_back(alias);
  }
  return out;
}

// When two registrations share a text, the one added first wins.
const CommandRegistration* CommandCatalog::find(const std::string& text, RunMode mode) const {
  for (const CommandRegistration* registration : registrations(mode)) {
    if (registration->command == text) return registration;
    for (const auto& alias : registration->aliases) {
      if (alias == text) return registration;
    }
  }
  return nullptr;
}

// With commands "show" and "show all", the line "show all x" matches "show all", and "showy"
// matches neither because no blank follows "show". Only a single blank counts as the separator, so
// words should be joined that way.
CommandMatch CommandCatalog::longestMatch(const std::string& lineText, RunMode mode) const {
  CommandMatch best;
  for (const CommandRegistration* registration : registrations(mode)) {
    std::vector<const std::string*> texts{&registration->command};
    for (const auto& alias : registration->aliases) texts.push_back(&alias);
    for (const std::string* text : texts) {
      if (text->empty()) continue;
      bool matches = lineText == *text ||
                     (lineText.size() > text->size() && lineText.compare(0, text->size(), *text) == 0 &&
                      lineText[text->size()] == ' ');
      // The strict comparison keeps the earlier registration when two texts are equal.
      if (matches && text->size() > best.commandText.size()) {
        best.registration = registration;
        best.commandText = *text;
      }
    }
  }
  return best;
}

}  // namespace tolva::shell
