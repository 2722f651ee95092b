/*
 * Turns flat settings into named lists of expressions. fieldListKeyOf splits a setting's key into
 * a list name and an optional index, with one reader for environment names and one for dotted
 * keys. bindFieldLists walks the sources in precedence order, gathers what each gives for a name,
 * and binds the name from the first source that has it. Lists are therefore never merged across
 * sources, and a gap in the indices stops the start-up.
 */
#include "agent/config/FieldListBinder.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "runtime/settings/PropertyNames.h"
#include "runtime/settings/StartupFailure.h"

namespace tolva {

using settings::canonicalName;
using settings::splitCommaList;

namespace {

// Compared with the output of canonicalName, so these stay lower case and without dashes.
constexpr const char* kPrefix[] = {"tolva", "mxconfigs", "list"};

// At most nine digits, so the largest index is 999999999 and std::stoul cannot overflow even where
// unsigned long has 32 bits.
bool allDigits(std::string_view text) {
  return !text.empty() && text.size() < 10 &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// TOLVA_MXCONFIGS_LIST_A_B_1 splits into six parts: three for the prefix, then "a" and "b", joined
// to the name "a.b", then the index 1.
std::optional<FieldListKey> environmentKey(std::string_view key) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t underscore = key.find('_', start);
    std::string part(key.substr(start, underscore == std::string_view::npos ? std::string_view::npos : underscore - start));
    std::transform(part.begin(), part.end(), part.begin(), [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    // Empty parts between underscores are passed over: ..._BIC_0_ is bic[0].
    if (!part.empty()) parts.push_back(part);
    if (underscore == std::string_view::npos) break;
    start = underscore + 1;
  }
  if (parts.size() < 4) return std::nullopt;
  for (int i = 0; i < 3; ++i) {
    if (canonicalName(parts[static_cast<std::size_t>(i)]) != kPrefix[i]) return std::nullopt;
  }
  FieldListKey result;
  std::size_t i = 3;
  // The part right after the prefix belongs to the name even when it is a number: ..._LIST_7 is
  // the list "7" without an index. A later number ends the name.
  for (; i < parts.size() && !(i > 3 && allDigits(parts[i])); ++i) {
    if (i > 3) result.name += '.';
    result.name += parts[i];
  }
  if (i < parts.size()) {
    if (i + 1 != parts.size()) return std::nullopt;  // something below one item: not a text list
    result.index = std::stoul(parts[i]);
  }
  return result;
}

std::optional<FieldListKey> dottedKey(std::string_view key) {
  // The three prefix elements, each ended by "." (or "[" after "list").
  std::size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    // "list" may also end at "[", as in tolva.mx-configs.list[a.b][0]. The bracket is then not
    // skipped, because the code below uses it to recognise a bracketed name.
    std::size_t end = key.find_first_of(i < 2 ? "." : ".[", pos);
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view element = key.substr(pos, end - pos);
    if (element.find('[') != std::string_view::npos || canonicalName(element) != kPrefix[i]) return std::nullopt;
    pos = end + (key[end] == '.' ? 1 : 0);
  }
  std::string_view rest = key.substr(pos);
  FieldListKey result;
  if (!rest.empty() && rest[0] == '[') {
    std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view inside = rest.substr(1, close - 1);
    if (allDigits(inside)) return std::nullopt;  // an index right after "list": no name
    // A name in brackets or after a dot keeps its case, while environment names are lower case, so
    // "BIC" and "bic" are two lists.
    result.name = std::string(inside);
    rest = rest.substr(close + 1);
  } else {
    std::size_t bracket = rest.find('[');
    result.name = std::string(rest.substr(0, bracket));
    rest = bracket == std::string_view::npos ? std::string_view() : rest.substr(bracket);
  }
  if (result.name.empty()) return std::nullopt;
  if (rest.empty()) return result;
  if (rest.front() != '[' || rest.back() != ']') return std::nullopt;
  // The check above leaves at least "[]", so the subtraction cannot wrap. "[0][1]" gives the
  // inside "0][1", which is not all digits and is refused.
  std::string_view index = rest.substr(1, rest.size() - 2);
  if (!allDigits(index)) return std::nullopt;
  result.index = std::stoul(std::string(index));
  return result;
}

// What one source gives for one field list.
struct Given {
  std::optional<std::string> text;
  std::map<std::size_t, std::pair<std::string, std::string>> items;  // index -> key, value
};

}  // namespace

// A name from the environment that contains a dot is read in the dotted form.
std::optional<FieldListKey> fieldListKeyOf(std::string_view key, bool environmentName) {
  if (environmentName && key.find('.') == std::string_view::npos) return environmentKey(key);
  return dottedKey(key);
}

std::vector<FieldListMap::Entry> bindFieldLists(const settings::PropertySources& sources) {
  std::vector<std::string> names;                  // first-met order
  std::map<std::string, std::vector<std::string>> bound;
  // Each item is resolved on its own, within the length limit of one value; this bounds them
  // all together, so that many short items naming one long value cannot fill the memory.
  constexpr std::size_t kMaxResolvedTotal = std::size_t{16} << 20;
  std::size_t resolvedTotal = 0;
  auto resolve = [&](const std::string& text, const std::string& key) {
    // The value is counted after it has been resolved, so the total can pass the limit by one
    // value before this throws.
    std::string value = sources.resolve(text, key);
    resolvedTotal += value.size();
    if (resolvedTotal > kMaxResolvedTotal) {
      throw StartupFailure("The field lists take more than " + std::to_string(kMaxResolvedTotal >> 20) +
                           " MiB once their placeholders are resolved");
    }
    return value;
  };
  for (const auto& source : sources.sources()) {
    std::vector<std::string> metHere;
    std::map<std::string, Given> given;
    for (const auto& [key, value] : source.entries) {
      auto listKey = fieldListKeyOf(key, source.environmentForm);
      if (!listKey) continue;
      // names runs over all sources and fixes the order of the result; metHere holds this source's
      // names in the order they are bound below.
      if (std::find(names.begin(), names.end(), listKey->name) == names.end()) names.push_back(listKey->name);
      if (given.find(listKey->name) == given.end()) metHere.push_back(listKey->name);
      Given& g = given[listKey->name];
      // emplace keeps the first of two equal indices, for example [0] and [00]. The map sorts by
      // index, whatever order the entries came in.
      if (listKey->index) g.items.emplace(*listKey->index, std::make_pair(key, value));
      else if (!g.text) g.text = value;
    }
    for (const auto& name : metHere) {
      // Skipped before its items are checked or resolved, so a gap or a bad placeholder in an
      // overridden list does no harm.
      if (bound.count(name) != 0) continue;
      const Given& g = given[name];
      std::vector<std::string> expressions;
      // Within one source, a plain text wins and the indexed items are ignored.
      if (g.text) {
        expressions = splitCommaList(resolve(*g.text, {}));
      } else {
        std::size_t expected = 0;
        for (const auto& [index, item] : g.items) {
          // With items [0] and [2], expected is 1 when index 2 comes up, and the failure names the
          // key of [2]. A list that starts at [1] fails in the same way.
          if (index != expected) {
            throw StartupFailure("The elements [" + item.first + "] of " + source.name + " were left unbound");
          }
          expressions.push_back(resolve(item.second, item.first));
          ++expected;
        }
      }
      bound.emplace(name, std::move(expressions));
    }
  }
  std::vector<FieldListMap::Entry> lists;
  // Each name was bound in the source where it was first met at the latest, so bound[name] finds
  // an entry and does not create one.
  for (const auto& name : names) lists.emplace_back(name, std::move(bound[name]));
  return lists;
}

}  // namespace tolva
