/*
 * Expands placeholders by recursion: text is scanned left to right, and the name, the value found
 * through the lookup and the default each go through the same resolve step. One Resolver serves
 * one call and remembers which names are being expanded, which is how a cycle is noticed.
 */
#include "runtime/settings/Placeholders.h"

#include <set>

#include "runtime/settings/StartupFailure.h"

namespace tolva::settings {

namespace {

constexpr std::string_view kOpen = "${";

// The index of the "}" that closes the placeholder whose name starts at `from`; plain "{"
// pairs inside count as nesting, so "${a{b}}" is one placeholder.
std::size_t findClose(std::string_view text, std::size_t from) {
  int depth = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '{') {
      ++depth;
    } else if (text[i] == '}') {
      if (depth == 0) return i;
      --depth;
    }
  }
  return std::string_view::npos;
}

// The first ":" outside nested placeholders, which separates the name from the default.
std::size_t findSeparator(std::string_view inner) {
  // Depth keeps a nested default's colon from splitting the outer one: in "A${B:x}:y" the name is
  // "A${B:x}" and the default "y".
  int depth = 0;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] == '{') ++depth;
    else if (inner[i] == '}') --depth;
    else if (inner[i] == ':' && depth == 0) return i;
  }
  return std::string_view::npos;
}

class Resolver {
 public:
  Resolver(const RawLookup& lookup, std::string_view original) : lookup_(lookup), original_(original) {}

  std::string resolve(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
      std::size_t start = text.find(kOpen, i);
      if (start == std::string_view::npos) break;
      std::size_t end = findClose(text, start + kOpen.size());
      // Leaving the loop with `i` unmoved lets the tail copy below keep the unclosed "${" and all
      // that follows it as written.
      if (end == std::string_view::npos) break;
      out.append(text.substr(i, start - i));
      std::string_view inner = text.substr(start + kOpen.size(), end - start - kOpen.size());
      std::size_t sep = findSeparator(inner);
      // Without a separator `sep` is npos, so substr takes the whole inner text as the name.
      std::string name = resolve(inner.substr(0, sep));
      if (active_.count(name) != 0) {
        throw PlaceholderFailure("Circular placeholder reference '" + name + "' in property definitions");
      }
      if (auto raw = lookup_(name)) {
        active_.insert(name);
        out += resolve(*raw);
        // Only names still being expanded count as circular; erasing here lets "${A}${A}" use the
        // same name twice.
        active_.erase(name);
      } else if (sep != std::string_view::npos) {
        // The default is resolved only on this path, so a placeholder in it that names nothing
        // does no harm while the name is set.
        out += resolve(inner.substr(sep + 1));
      } else {
        throw PlaceholderFailure("Could not resolve placeholder '" + name + "' in value \"" +
                                 std::string(original_) + "\"");
      }
      i = end + 1;
    }
    if (i < text.size()) out.append(text.substr(i));
    return out;
  }

 private:
  // Held by reference, as `original_` is a view: both must outlive the Resolver.
  const RawLookup& lookup_;
  std::string_view original_;
  std::set<std::string> active_;
};

}  // namespace

std::string resolvePlaceholders(std::string_view text, const RawLookup& lookup) {
  Resolver resolver(lookup, text);
  return resolver.resolve(text);
}

}  // namespace tolva::settings
