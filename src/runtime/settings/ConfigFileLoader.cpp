#include "runtime/settings/ConfigFileLoader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "runtime/settings/Placeholders.h"
#include "runtime/settings/PropertiesReader.h"
#include "runtime/settings/PropertyNames.h"
#include "runtime/settings/StartupFailure.h"
#include "runtime/settings/YamlReader.h"

namespace fs = std::filesystem;

namespace tolva::settings {

namespace {

// Lowest precedence first: within one place .properties wins over .xml, .yml and .yaml.
constexpr const char* kExtensions[] = {".yaml", ".yml", ".xml", ".properties"};

constexpr const char* kDefaultLocations = "optional:file:./;optional:file:./config/;optional:file:./config/*/";

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool knownExtension(std::string_view ext) {
  return std::any_of(std::begin(kExtensions), std::end(kExtensions), [&](const char* e) { return ext == e; });
}

// A location that ends in "[.ext]" names a file whose format is .ext whatever its own name:
// takes the hint off `rest` and returns it ("" when there is none).
std::string takeExtensionHint(std::string& rest) {
  if (rest.size() < 4 || rest.back() != ']') return "";
  const std::size_t open = rest.rfind("[.");
  if (open == std::string::npos) return "";
  const std::string hint = rest.substr(open + 1, rest.size() - open - 2);
  if (!std::all_of(hint.begin() + 1, hint.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) {
    return "";
  }
  rest.erase(open);
  return hint;
}

std::string unsupported(const std::string& location) {
  return "The configuration location '" + location +
         "' cannot be used: only files and directories on disk (a path, \"file:\", \"optional:\") and the "
         "built-in \"classpath:application.yml\" are supported";
}

// The values of a list setting in one source: a comma text or "[i]" items.
std::vector<std::string> listValues(const PropertySource& source, std::string_view key) {
  // A plain text wins over indexed items of the same source. Items are read from [0] up to the
  // first gap, so [0] and [2] yield just one value.
  if (const std::string* text = source.find(key, true)) return splitCommaList(*text);
  std::vector<std::string> items;
  for (std::size_t i = 0;; ++i) {
    const std::string* item = source.find(std::string(key) + "[" + std::to_string(i) + "]", true);
    if (!item) break;
    items.emplace_back(trimmed(*item));
  }
  return items;
}

std::string readWhole(const fs::path& file) {
  // Binary mode hands the parsers the bytes as stored, without line-end translation.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw StartupFailure("Cannot read " + file.string() + ": " + std::strerror(errno));
  }
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) throw StartupFailure("Cannot read " + file.string() + ": read error");
  return content.str();
}

// Evaluates one profile expression: names, "!", "&", "|" and parentheses.
class ProfileExpression {
 public:
  // Only a view of the text and a reference to the profiles are kept, so both must outlive the
  // evaluator.
  ProfileExpression(std::string_view text, const std::vector<std::string>& active) : text_(text), active_(active) {}

  // The expression must use up the whole text: in "a)" the parser stops at the parenthesis, which
  // makes it malformed.
  bool evaluate() {
    bool value = expression();
    skipBlanks();
    if (pos_ != text_.size()) throw malformed();
    return value;
  }

 private:
  // Operators apply strictly left to right, with no precedence between "&" and "|": "a | b & c" is
  // read as (a | b) & c, which is false when only "a" is active.
  bool expression() {
    bool value = unary();
    while (true) {
      skipBlanks();
      if (pos_ >= text_.size() || (text_[pos_] != '&' && text_[pos_] != '|')) return value;
      char op = text_[pos_++];
      // The right side is parsed before it is combined, so its text is consumed and checked even
      // when the left side already decides the result.
      bool right = unary();
      value = op == '&' ? (value && right) : (value || right);
    }
  }

  // "!" applies to the next operand alone, so "!a & b" means (!a) & b; a doubled mark cancels
  // itself.
  bool unary() {
    skipBlanks();
    if (pos_ >= text_.size()) throw malformed();
    if (text_[pos_] == '!') {
      ++pos_;
      return !unary();
    }
    if (text_[pos_] == '(') {
      ++pos_;
      bool value = expression();
      skipBlanks();
      if (pos_ >= text_.size() || text_[pos_] != ')') throw malformed();
      ++pos_;
      return value;
    }
    // A name runs up to the next operator, parenthesis or blank. An empty one, as between the
    // operators of "a & & b", is malformed.
    std::size_t start = pos_;
    while (pos_ < text_.size() && std::string_view("!&|() \t").find(text_[pos_]) == std::string_view::npos) ++pos_;
    if (pos_ == start) throw malformed();
    std::string_view name = text_.substr(start, pos_ - start);
    return std::find(active_.begin(), active_.end(), name) != active_.end();
  }

  void skipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }

  StartupFailure malformed() const {
    return StartupFailure("Malformed profile expression '" + std::string(text_) + "'");
  }

  std::string_view text_;
  const std::vector<std::string>& active_;
  std::size_t pos_ = 0;
};

// Whether any of the comma-separated profile expressions matches the active profiles.
bool matchesProfiles(const std::string& expressions, const std::vector<std::string>& active) {
  bool any = false;
  for (const auto& expression : splitCommaList(expressions)) {
    // There is no early exit, so a malformed expression fails even when an earlier one has
    // matched.
    if (ProfileExpression(expression, active).evaluate()) any = true;
  }
  return any;
}

}  // namespace

// Both sources are held by reference and must outlive the loader.
ConfigFileLoader::ConfigFileLoader(const PropertySources& outside, const PropertySource& builtIn,
                                   fs::path workingDirectory)
    : outside_(outside), builtIn_(builtIn), workingDirectory_(std::move(workingDirectory)) {}

std::vector<ConfigFileLoader::Place> ConfigFileLoader::expand(const std::string& written, const fs::path& base) const {
  std::string location(trimmed(written));
  std::string rest = location;
  bool optional = false;
  if (startsWith(rest, "optional:")) {
    optional = true;
    rest = rest.substr(9);
  }
  if (startsWith(rest, "classpath:")) {
    std::string resource = rest.substr(10);
    while (startsWith(resource, "/")) resource = resource.substr(1);
    const bool builtInName = std::find(names_.begin(), names_.end(), "application") != names_.end();
    // The built-in document is the only class-path resource; it is always read.
    if (resource.empty() || resource == "application.yml" || (builtInName && resource == "*/")) return {};
    if (optional) return {};
    throw StartupFailure(unsupported(location));
  }
  if (startsWith(rest, "file:")) {
    rest = rest.substr(5);
  } else {
    // Any other "scheme:" (configtree:, http:, ...) but a drive letter.
    auto colon = rest.find(':');
    if (colon != std::string::npos && colon > 1 &&
        std::all_of(rest.begin(), rest.begin() + static_cast<long>(colon), [](char c) {
          return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        })) {
      throw StartupFailure(unsupported(location));
    }
  }
  const std::string hint = takeExtensionHint(rest);
  if (rest.empty()) return {};
  const bool directory = rest.back() == '/' || rest.back() == '\\';
  if (directory && !hint.empty()) throw StartupFailure(unsupported(location));
  fs::path path = fs::path(rest).is_absolute() ? fs::path(rest) : base / rest;
  if (!directory) {
    const std::string format = hint.empty() ? path.extension().string() : hint;
    if (!knownExtension(format)) {
      throw StartupFailure("The configuration location '" + location +
                           "' has no known file extension (.properties, .xml, .yml, .yaml)");
    }
    return {Place{path.lexically_normal(), false, optional, location, format}};
  }
  std::string dir = rest;
  while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  if (dir == "*" || (dir.size() >= 2 && dir.substr(dir.size() - 2) == "/*")) {
    fs::path parentText = dir.size() > 1 ? fs::path(dir.substr(0, dir.size() - 2)) : fs::path(".");
    fs::path parent = parentText.is_absolute() ? parentText : base / parentText;
    std::error_code ec;
    if (!fs::is_directory(parent, ec)) {
      if (optional) return {};
      throw StartupFailure("The configuration location '" + location + "' does not exist");
    }
    std::vector<fs::path> children;
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code typeError;
      if (it->is_directory(typeError)) children.push_back(it->path());
    }
    std::sort(children.begin(), children.end());
    std::vector<Place> places;
    for (const auto& child : children) places.push_back(Place{child.lexically_normal(), true, true, location, ""});
    return places;
  }
  std::error_code ec;
  if (!fs::is_directory(path, ec)) {
    if (optional) return {};
    throw StartupFailure("The configuration location '" + location + "' does not exist");
  }
  return {Place{path.lexically_normal(), true, optional, location, ""}};
}

// The first outside source that has the setting, as a text or as indexed items, supplies it whole;
// later sources add nothing. The fallback applies only when no source has the key, so a setting
// that is present but blank gives no places at all.
std::vector<ConfigFileLoader::Group> ConfigFileLoader::groupsOf(const std::string& key, const char* fallback,
                                                               bool eachItemAGroup) const {
  std::vector<std::string> items;
  bool found = false;
  for (const auto& source : outside_.sources()) {
    if (source.find(key, true) || source.find(key + "[0]", true)) {
      for (const auto& item : listValues(source, key)) items.push_back(outside_.resolve(item));
      found = true;
      break;
    }
  }
  if (!found && fallback) items = {fallback};
  std::vector<Group> groups;
  for (const auto& item : items) {
    Group group;
    std::size_t start = 0;
    while (true) {
      // Locations joined by ";" share a group, so a profile file from one of them wins over the
      // plain files of them all. The default text thus forms one group, while "a/,b/" forms two.
      // With eachItemAGroup the item is one location and ";" has no special meaning.
      std::size_t semi = eachItemAGroup ? std::string::npos : item.find(';', start);
      std::string part = item.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
      if (!trimmed(part).empty()) {
        for (auto& place : expand(part, workingDirectory_)) group.push_back(std::move(place));
      }
      if (semi == std::string::npos) break;
      start = semi + 1;
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

std::string ConfigFileLoader::resolveSoFar(std::string_view text) const {
  // Looked up in place: copying every source read so far for each import would make a file
  // with many imports cost its settings times its imports.
  auto lookup = [this](std::string_view name) -> std::optional<std::string> {
    if (auto value = outside_.raw(name)) return value;
    for (auto it = read_.rbegin(); it != read_.rend(); ++it) {
      if (it->onProfile && !(knownProfiles_ && matchesProfiles(*it->onProfile, *knownProfiles_))) continue;
      if (const std::string* value = it->lookup(name)) return *value;
    }
    if (const std::string* value = builtIn_.lookup(name)) return *value;
    return std::nullopt;
  };
  return resolvePlaceholders(text, lookup);
}

void ConfigFileLoader::loadFile(const fs::path& file, bool optional, std::vector<PropertySource>& out,
                                const std::string& format) {
  std::error_code ec;
  if (!fs::exists(file, ec)) {
    if (optional) return;
    throw StartupFailure("The configuration file '" + file.string() + "' does not exist");
  }
  fs::path key = fs::weakly_canonical(file, ec);
  if (ec) key = file;
  if (!loaded_.insert(key).second) return;  // each file is read once, also when imported again
  if (fs::is_directory(file, ec)) throw StartupFailure("Cannot read " + file.string() + ": it is a directory");

  const std::string content = readWhole(file);
  const std::string name = file.string();
  const std::string ext = format.empty() ? file.extension().string() : format;
  std::vector<PropertySource> documents;
  if (ext == ".properties") documents = readProperties(content, name);
  else if (ext == ".xml") documents.push_back(readPropertiesXml(content, name));
  else documents = readYaml(content, name);

  for (auto& document : documents) {
    // Placeholders here resolve against all that is loaded so far, this document included.
    read_.push_back(document);
    std::vector<std::string> activation = listValues(document, "spring.config.activate.on-profile");
    if (!activation.empty()) {
      std::string expressions;
      for (const auto& item : activation) expressions += (expressions.empty() ? "" : ",") + resolveSoFar(item);
      document.onProfile = expressions;
      read_.back().onProfile = expressions;
      out.push_back(std::move(document));
      continue;  // its imports are not followed
    }
    // Imports sit just above the document that names them; relative ones start at its directory.
    std::vector<std::string> imports = listValues(document, "spring.config.import");
    out.push_back(std::move(document));
    for (const auto& item : imports) {
      std::string location = resolveSoFar(item);
      if (trimmed(location).empty()) continue;
      importedFiles_ = true;
      for (const auto& place : expand(location, file.parent_path())) {
        loadPlain(place, out);
        for (const auto& profile : active_) loadProfile(place, profile, out);
      }
    }
  }
}

void ConfigFileLoader::loadPlain(const Place& place, std::vector<PropertySource>& out) {
  if (!place.directory) {
    loadFile(place.path, place.optional, out, place.format);
    return;
  }
  for (const auto& name : names_) {
    for (const char* ext : kExtensions) loadFile(place.path / (name + ext), true, out, ext);
  }
}

void ConfigFileLoader::loadProfile(const Place& place, const std::string& profile, std::vector<PropertySource>& out) {
  if (!place.directory) {
    fs::path variant = place.path.parent_path() /
                       (place.path.stem().string() + "-" + profile + place.path.extension().string());
    loadFile(variant, true, out, place.format);
    return;
  }
  for (const auto& name : names_) {
    for (const char* ext : kExtensions) loadFile(place.path / (name + "-" + profile + ext), true, out, ext);
  }
}

std::vector<std::string> ConfigFileLoader::profiles(const std::vector<PropertySource>& plainLowestFirst) const {
  std::vector<PropertySource> chain = outside_.sources();
  for (auto it = plainLowestFirst.rbegin(); it != plainLowestFirst.rend(); ++it) {
    // Documents with a profile condition are left out, because whether they apply depends on the
    // very answer being worked out here.
    if (!it->onProfile) chain.push_back(*it);
  }
  chain.push_back(builtIn_);
  PropertySources all(std::move(chain));
  std::vector<std::string> active;
  // The default key is consulted only if the active key yields no name, whether absent or blank.
  // For each key the first source that has it decides, and repeated names are kept once, at their
  // first position.
  for (const char* key : {"spring.profiles.active", "spring.profiles.default"}) {
    for (const auto& source : all.sources()) {
      if (source.find(key, true) || source.find(std::string(key) + "[0]", true)) {
        for (const auto& item : listValues(source, key)) {
          std::string profile(trimmed(all.resolve(item)));
          if (!profile.empty() && std::find(active.begin(), active.end(), profile) == active.end()) {
            active.push_back(profile);
          }
        }
        break;
      }
    }
    if (!active.empty()) return active;
  }
  return {"default"};
}

std::vector<PropertySource> ConfigFileLoader::load() {
  names_.clear();
  if (auto names = outside_.resolved("spring.config.name")) {
    for (auto& name : splitCommaList(*names)) {
      if (!name.empty()) names_.push_back(name);
    }
  }
  if (names_.empty()) names_ = {"application"};

  // Location groups, lowest precedence first: the locations, the additional locations, then
  // the imports named outside the files.
  std::vector<Group> groups = groupsOf("spring.config.location", kDefaultLocations, false);
  for (auto& g : groupsOf("spring.config.additional-location", nullptr, false)) groups.push_back(std::move(g));
  for (auto& g : groupsOf("spring.config.import", nullptr, true)) groups.push_back(std::move(g));

  auto readPlain = [&] {
    std::vector<std::vector<PropertySource>> plain(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
      for (const auto& place : groups[g]) loadPlain(place, plain[g]);
    }
    return plain;
  };
  std::vector<std::vector<PropertySource>> plain = readPlain();
  std::vector<PropertySource> allPlain;
  for (const auto& sources : plain) allPlain.insert(allPlain.end(), sources.begin(), sources.end());
  const std::vector<std::string> active = profiles(allPlain);
  knownProfiles_ = active;
  if (importedFiles_) {
    // Imported files have profile variants too, right above them: read the plain files again
    // now that the profiles are known.
    active_ = active;
    loaded_.clear();
    read_.clear();
    plain = readPlain();
  }

  std::vector<PropertySource> lowestFirst;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (auto& source : plain[g]) lowestFirst.push_back(std::move(source));
    for (const auto& profile : active) {
      for (const auto& place : groups[g]) loadProfile(place, profile, lowestFirst);
    }
  }
  std::vector<PropertySource> highestFirst;
  for (auto it = lowestFirst.rbegin(); it != lowestFirst.rend(); ++it) {
    if (it->onProfile && !matchesProfiles(*it->onProfile, active)) continue;
    highestFirst.push_back(std::move(*it));
  }
  return highestFirst;
}

}  // namespace tolva::settings
