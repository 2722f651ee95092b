#include "runtime/settings/Placeholders.h"

#include <map>
#include <set>
#include <vector>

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

// A value as a failure message quotes it: a long one only by its beginning.
std::string quoted(std::string_view value) {
  constexpr std::size_t kMaxQuoted = 256;
  if (value.size() <= kMaxQuoted) return "\"" + std::string(value) + "\"";
  return "\"" + std::string(value.substr(0, kMaxQuoted)) + "...\"";
}

class Resolver {
 public:
  Resolver(const RawLookup& lookup, std::string_view original, std::string_view key)
      : lookup_(lookup), original_(original), key_(key) {}

  std::string resolve(std::string_view text) {
    if (++depth_ > kMaxPlaceholderDepth) {
      throw PlaceholderFailure("Placeholders nest deeper than " + std::to_string(kMaxPlaceholderDepth) +
                               " levels in the " + outermost());
    }
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
      std::size_t start = text.find(kOpen, i);
      if (start == std::string_view::npos) break;
      std::size_t end = findClose(text, start + kOpen.size());
      if (end == std::string_view::npos) break;
      out.append(text.substr(i, start - i));
      std::string_view inner = text.substr(start + kOpen.size(), end - start - kOpen.size());
      std::size_t sep = findSeparator(inner);
      std::string name = resolve(inner.substr(0, sep));
      if (active_.count(name) != 0) {
        throw PlaceholderFailure("Circular placeholder reference '" + name + "' in property definitions");
      }
      if (const std::string* value = valueOf(name)) {
        out += *value;
      } else if (sep != std::string_view::npos) {
        out += resolve(inner.substr(sep + 1));
      } else {
        const std::string shownName = name.size() <= 256 ? name : name.substr(0, 256) + "...";
        throw PlaceholderFailure("Could not resolve placeholder '" + shownName + "' in value " + quoted(original_));
      }
      checkLength(out);
      i = end + 1;
    }
    if (i < text.size()) {
      out.append(text.substr(i));
      if (i > 0) checkLength(out);
    }
    --depth_;
    return out;
  }

 private:
  // The resolved value of a set name, worked out the first time it is met; nullptr when the
  // name is not set.
  const std::string* valueOf(const std::string& name) {
    auto known = resolved_.find(name);
    if (known != resolved_.end()) return &known->second;
    auto raw = lookup_(name);
    if (!raw) return nullptr;
    active_.insert(name);
    within_.push_back(name);
    std::string value = resolve(*raw);
    within_.pop_back();
    active_.erase(name);
    return &resolved_.emplace(name, std::move(value)).first->second;
  }

  void checkLength(const std::string& out) const {
    if (out.size() <= kMaxResolvedLength) return;
    const std::string what = within_.empty() ? outermost() : "value of '" + within_.back() + "'";
    throw PlaceholderFailure("The " + what + " is longer than " + std::to_string(kMaxResolvedLength) +
                             " characters once its placeholders are resolved");
  }

  // The setting being resolved, else the first placeholder met, else the text itself.
  std::string outermost() const {
    if (!key_.empty()) return "value of '" + std::string(key_) + "'";
    if (!within_.empty()) return "value of '" + within_.front() + "'";
    return "value " + quoted(original_);
  }

  const RawLookup& lookup_;
  std::string_view original_;
  std::string_view key_;
  std::set<std::string> active_;
  std::vector<std::string> within_;  // the names being resolved, innermost last
  std::size_t depth_ = 0;
  std::map<std::string, std::string, std::less<>> resolved_;
};

}  // namespace

std::string resolvePlaceholders(std::string_view text, const RawLookup& lookup, std::string_view key) {
  Resolver resolver(lookup, text, key);
  return resolver.resolve(text);
}

}  // namespace tolva::settings
