/*
 * Parses YAML text with yaml-cpp and flattens each document into one PropertySource of dotted keys
 * and text values. readYaml loads all documents first, then runs a Flattener over each non-null
 * root. The Flattener walks the node tree recursively, carrying the path built so far and writing
 * an entry at each scalar, null or empty container. Parse errors, duplicate keys and merge keys
 * that name no mapping end in a StartupFailure naming the source.
 */
#include <yaml-cpp/yaml.h>

#include <set>

#include "runtime/settings/YamlReader.h"
#include "runtime/settings/StartupFailure.h"

namespace tolva::settings {

namespace {

// Plain (unquoted) scalars that YAML 1.1 reads as booleans.
std::string scalarText(const YAML::Node& node) {
  // yaml-cpp gives a plain scalar the tag "?", so a quoted "yes" or an explicitly tagged scalar
  // leaves here unchanged, while a plain Yes becomes "true".
  const std::string& text = node.Scalar();
  if (node.Tag() != "?") return text;
  static const std::set<std::string> kTrue = {"yes", "Yes", "YES", "true", "True", "TRUE", "on", "On", "ON"};
  static const std::set<std::string> kFalse = {"no", "No", "NO", "false", "False", "FALSE", "off", "Off", "OFF"};
  if (kTrue.count(text) != 0) return "true";
  if (kFalse.count(text) != 0) return "false";
  return text;
}

// A key that is itself a mapping or sequence has no scalar text, so its YAML form serves as the
// key.
std::string keyText(const YAML::Node& key) { return key.IsScalar() ? key.Scalar() : YAML::Dump(key); }

// The tag check keeps a quoted "<<" an ordinary key.
bool isMergeKey(const YAML::Node& key) { return key.IsScalar() && key.Tag() == "?" && key.Scalar() == "<<"; }

// A key that starts with "[" is an index and joins without a dot: "a" and "[x]" give "a[x]", while
// "a" and "b" give "a.b".
std::string join(const std::string& path, const std::string& key) {
  if (path.empty()) return key;
  return !key.empty() && key[0] == '[' ? path + key : path + "." + key;
}

// Holds references to the target source and its name, so both must outlive it.
class Flattener {
 public:
  Flattener(PropertySource& out, const std::string& sourceName) : out_(out), sourceName_(sourceName) {}

  void flatten(const YAML::Node& node, const std::string& path) {
    switch (node.Type()) {
      case YAML::NodeType::Map: {
        // An empty mapping still leaves its key behind with an empty value. At the root there is
        // no key to keep, so nothing is written.
        if (node.size() == 0) {
          if (!path.empty()) out_.put(path, "");
          return;
        }
        // Own keys are all gathered before anything is written, because the merge step must know
        // which keys this mapping sets itself.
        std::set<std::string> seen;
        std::vector<std::pair<std::string, YAML::Node>> members;
        for (const auto& item : node) {
          std::string key = keyText(item.first);
          // The merge key is recorded here too, so a second "<<" in one mapping is rejected as a
          // duplicate.
          if (!seen.insert(key).second) {
            throw StartupFailure("Cannot read " + sourceName_ + ": duplicate key '" + key + "' at line " +
                                 std::to_string(item.first.Mark().line + 1));
          }
          if (isMergeKey(item.first)) continue;
          members.emplace_back(key, item.second);
        }
        // A merge key ("<<: *base") brings in the keys of the mappings it names that this
        // mapping does not set itself, the first named mapping winning, before its own keys.
        std::set<std::string> merged;
        // With own keys {a: 9} and a merge of [{a: 1, b: 2}, {b: 3, c: 4}], this writes b=2 and
        // c=4, and the own a=9 follows. Keys are compared at this level alone, so an own key
        // replaces the whole merged value, even when both are mappings.
        for (const auto& item : node) {
          if (!isMergeKey(item.first)) continue;
          std::vector<YAML::Node> sources;
          if (item.second.IsSequence()) {
            for (const auto& element : item.second) sources.push_back(element);
          } else {
            sources.push_back(item.second);
          }
          for (const auto& source : sources) {
            if (!source.IsMap()) {
              throw StartupFailure("Cannot read " + sourceName_ + ": a merge key at line " +
                                   std::to_string(item.first.Mark().line + 1) + " names no mapping");
            }
            for (const auto& m : source) {
              std::string key = keyText(m.first);
              if (seen.count(key) == 0 && merged.insert(key).second) flatten(m.second, join(path, key));
            }
          }
        }
        for (const auto& [key, value] : members) flatten(value, join(path, key));
        return;
      }
      case YAML::NodeType::Sequence: {
        if (node.size() == 0) {
          out_.put(path, "");
          return;
        }
        // Elements may be containers themselves: a list under "a" holding {b: 1} gives "a[0].b".
        for (std::size_t i = 0; i < node.size(); ++i) flatten(node[i], path + "[" + std::to_string(i) + "]");
        return;
      }
      case YAML::NodeType::Scalar:
        out_.put(path, scalarText(node));
        return;
      // A null value keeps its key, with empty text.
      default:
        out_.put(path, "");
        return;
    }
  }

 private:
  PropertySource& out_;
  const std::string& sourceName_;
};

}  // namespace

std::vector<PropertySource> readYaml(std::string_view text, const std::string& sourceName) {
  std::vector<YAML::Node> documents;
  try {
    documents = YAML::LoadAll(std::string(text));
  } catch (const YAML::Exception& e) {
    // Marks count lines and columns from 0, while the message counts from 1.
    throw StartupFailure("Cannot read " + sourceName + ": invalid YAML at line " + std::to_string(e.mark.line + 1) +
                         ", column " + std::to_string(e.mark.column + 1) + ": " + e.msg);
  }
  std::vector<PropertySource> sources;
  for (std::size_t d = 0; d < documents.size(); ++d) {
    const YAML::Node& root = documents[d];
    if (!root.IsDefined() || root.IsNull()) continue;
    PropertySource source;
    // The number is the position in the whole text, counted from 0 and including skipped null
    // documents, so the second of three is "#1".
    source.name = documents.size() > 1 ? sourceName + " (document #" + std::to_string(d) + ")" : sourceName;
    Flattener flattener(source, sourceName);
    // A document that is not a mapping is kept under the key "document".
    flattener.flatten(root, root.IsMap() ? "" : "document");
    // A root that is an empty mapping yields no entries and therefore no source.
    if (!source.entries.empty()) sources.push_back(std::move(source));
  }
  return sources;
}

}  // namespace tolva::settings
