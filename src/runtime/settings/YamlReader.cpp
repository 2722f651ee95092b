#include "runtime/settings/YamlReader.h"

#include <yaml.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "runtime/settings/FlatSettings.h"

namespace tolva::settings {

namespace {

// Nodes written in one text: far beyond any configuration, small enough to hold.
constexpr std::size_t kMaxNodes = 100000;
// Nodes that aliases bring in again while one text is flattened: a few aliases can name
// each other so that the expansion multiplies with every line.
constexpr std::size_t kMaxAliasNodes = 20000;

// A place in the tree: a node, and whether it is reached through an alias.
struct Ref {
  std::uint32_t node;
  bool alias;
};

struct Node {
  enum class Kind : std::uint8_t { Scalar, Sequence, Mapping };
  Kind kind = Kind::Scalar;
  bool plain = false;     // an untagged plain scalar, whose meaning YAML 1.1 resolves
  bool null = false;
  bool complete = false;  // a collection whose end has been read
  std::size_t line = 0;   // counted from 0, as libyaml does
  std::string value;      // a scalar's text
  std::vector<Ref> children;            // a sequence's items; a mapping's keys and values in turn
  std::optional<std::string> keyForm;   // a collection used as a key: its text in flow form
};

// Plain (unquoted) scalars that YAML 1.1 reads as booleans.
std::string_view scalarText(const Node& node) {
  if (!node.plain) return node.value;
  static const std::array<std::string_view, 9> kTrue = {"yes", "Yes", "YES", "true", "True", "TRUE", "on", "On", "ON"};
  static const std::array<std::string_view, 9> kFalse = {"no", "No", "NO", "false", "False", "FALSE", "off", "Off", "OFF"};
  if (std::find(kTrue.begin(), kTrue.end(), node.value) != kTrue.end()) return "true";
  if (std::find(kFalse.begin(), kFalse.end(), node.value) != kFalse.end()) return "false";
  return node.value;
}

// A tagged scalar is kept as written, whatever its tag.
bool isNull(const std::string& value, bool plain) {
  return plain && (value.empty() || value == "~" || value == "null" || value == "Null" || value == "NULL");
}

std::string text(const yaml_char_t* chars) { return chars ? reinterpret_cast<const char*>(chars) : ""; }

class Parser {
 public:
  explicit Parser(std::string_view text) {
    if (yaml_parser_initialize(&parser_) == 0) throw std::bad_alloc();
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  }
  ~Parser() { yaml_parser_delete(&parser_); }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  yaml_parser_t& get() { return parser_; }

 private:
  yaml_parser_t parser_;
};

class Event {
 public:
  Event() = default;
  ~Event() {
    if (held_) yaml_event_delete(&event_);
  }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  bool parse(yaml_parser_t& parser) { return held_ = yaml_parser_parse(&parser, &event_) != 0; }
  const yaml_event_t& get() const { return event_; }

 private:
  yaml_event_t event_{};
  bool held_ = false;
};

// Reads the text event by event into a tree per document (aliases pointing at their
// anchored node, so that a cycle of aliases is seen as it is written), then flattens it.
class Reader {
 public:
  Reader(std::string_view text, const std::string& sourceName) : text_(text), sourceName_(sourceName), out_(sourceName) {}

  std::vector<PropertySource> read() {
    Parser parser(text_);
    for (bool more = true; more;) {
      Event event;
      if (!event.parse(parser.get())) parseFailure(parser.get());
      more = take(event.get());
    }
    std::vector<PropertySource> sources;
    for (auto& [index, settings] : documents_) {
      PropertySource source;
      source.name = documentCount_ > 1 ? sourceName_ + " (document #" + std::to_string(index) + ")" : sourceName_;
      source.entries = std::move(settings);
      sources.push_back(std::move(source));
    }
    return sources;
  }

 private:
  // Adds one event to the tree; false at the end of the text.
  bool take(const yaml_event_t& e) {
    switch (e.type) {
      case YAML_STREAM_END_EVENT:
        return false;
      case YAML_DOCUMENT_START_EVENT:
        nodes_.clear();
        anchors_.clear();
        open_.clear();
        root_.reset();
        break;
      case YAML_DOCUMENT_END_EVENT:
        if (auto settings = flattenDocument()) documents_.emplace_back(documentCount_, std::move(*settings));
        ++documentCount_;
        break;
      case YAML_SCALAR_EVENT: {
        Node node;
        node.value.assign(reinterpret_cast<const char*>(e.data.scalar.value), e.data.scalar.length);
        node.plain = e.data.scalar.tag == nullptr && e.data.scalar.style == YAML_PLAIN_SCALAR_STYLE;
        node.null = isNull(node.value, node.plain);
        node.complete = true;
        add(std::move(node), e, e.data.scalar.anchor);
        break;
      }
      case YAML_SEQUENCE_START_EVENT:
      case YAML_MAPPING_START_EVENT: {
        Node node;
        node.kind = e.type == YAML_SEQUENCE_START_EVENT ? Node::Kind::Sequence : Node::Kind::Mapping;
        const yaml_char_t* anchor =
            e.type == YAML_SEQUENCE_START_EVENT ? e.data.sequence_start.anchor : e.data.mapping_start.anchor;
        std::uint32_t id = add(std::move(node), e, anchor);
        open_.push_back(id);
        if (open_.size() > FlatSettings::kMaxDepth) {
          out_.refuse("nesting deeper than " + std::to_string(FlatSettings::kMaxDepth) + " levels at line " +
                      std::to_string(e.start_mark.line + 1));
        }
        break;
      }
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT:
        nodes_[open_.back()].complete = true;
        open_.pop_back();
        break;
      case YAML_ALIAS_EVENT: {
        auto it = anchors_.find(text(e.data.alias.anchor));
        if (it == anchors_.end()) invalid(e.start_mark.line, e.start_mark.column, "an alias names no anchor before it");
        if (!nodes_[it->second].complete) {
          out_.refuse("the alias at line " + std::to_string(e.start_mark.line + 1) +
                      " names a node that contains it (a cycle of aliases)");
        }
        count();
        attach(Ref{it->second, true});
        break;
      }
      default:
        break;
    }
    return true;
  }

  struct Member {
    std::string_view key;
    Ref value;
  };

  [[noreturn]] void invalid(std::size_t line, std::size_t column, const std::string& problem) const {
    out_.refuse("invalid YAML at line " + std::to_string(line + 1) + ", column " + std::to_string(column + 1) + ": " +
                problem);
  }

  // libyaml's problems are fixed texts; they never quote the input.
  [[noreturn]] void parseFailure(const yaml_parser_t& parser) const {
    const std::string problem = parser.problem != nullptr ? parser.problem : "out of memory";
    if (parser.error != YAML_READER_ERROR) invalid(parser.problem_mark.line, parser.problem_mark.column, problem);
    std::string_view before = text_.substr(0, std::min(parser.problem_offset, text_.size()));
    std::size_t lineStart = before.rfind('\n');
    lineStart = lineStart == std::string_view::npos ? 0 : lineStart + 1;
    invalid(static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')), before.size() - lineStart, problem);
  }

  void count() {
    if (++written_ > kMaxNodes) out_.refuse("more than " + std::to_string(kMaxNodes) + " nodes");
  }

  std::uint32_t add(Node node, const yaml_event_t& e, const yaml_char_t* anchor) {
    count();
    node.line = e.start_mark.line;
    const auto id = static_cast<std::uint32_t>(nodes_.size());
    nodes_.push_back(std::move(node));
    if (anchor != nullptr) anchors_[text(anchor)] = id;
    attach(Ref{id, false});
    return id;
  }

  void attach(Ref ref) {
    if (open_.empty()) {
      root_ = ref;
    } else {
      nodes_[open_.back()].children.push_back(ref);
    }
  }

  std::optional<std::vector<PropertySource::Entry>> flattenDocument() {
    if (!root_) return std::nullopt;
    const Node& root = nodes_[root_->node];
    if (root.kind == Node::Kind::Scalar && root.null) return std::nullopt;
    if (root.kind == Node::Kind::Mapping) {
      flatten(*root_, false);
    } else {
      // A document that is not a mapping is kept under the key "document".
      std::size_t mark = out_.enterKey("document", true);
      flatten(*root_, false);
      out_.leave(mark);
    }
    std::vector<PropertySource::Entry> settings = out_.take();
    if (settings.empty()) return std::nullopt;
    return settings;
  }

  void chargeAlias(bool viaAlias) {
    if (viaAlias && ++aliasNodes_ > kMaxAliasNodes) {
      out_.refuse("aliases bring in more than " + std::to_string(kMaxAliasNodes) + " nodes");
    }
  }

  void flatten(Ref ref, bool viaAlias) {
    viaAlias = viaAlias || ref.alias;
    chargeAlias(viaAlias);
    const Node& node = nodes_[ref.node];
    switch (node.kind) {
      case Node::Kind::Scalar:
        out_.put(node.null ? std::string_view() : scalarText(node));
        return;
      case Node::Kind::Sequence:
        if (node.children.empty()) out_.put("");
        for (std::size_t i = 0; i < node.children.size(); ++i) {
          std::size_t mark = out_.enterIndex(i);
          flatten(node.children[i], viaAlias);
          out_.leave(mark);
        }
        return;
      case Node::Kind::Mapping: {
        std::vector<Member> members = membersOf(ref.node, viaAlias, 0);
        if (members.empty() && !out_.atTop()) out_.put("");
        for (const Member& member : members) {
          std::size_t mark = out_.enterKey(member.key, true);
          flatten(member.value, viaAlias);
          out_.leave(mark);
        }
        return;
      }
    }
  }

  bool isMergeKey(Ref key) const {
    const Node& node = nodes_[key.node];
    return node.kind == Node::Kind::Scalar && node.plain && node.value == "<<";
  }

  // The members of a mapping in the order they are flattened. A merge key ("<<: *base")
  // brings in the members of the mappings it names that this mapping does not set itself,
  // the first named mapping winning, before its own members.
  std::vector<Member> membersOf(std::uint32_t mapping, bool viaAlias, std::size_t merges) {
    if (merges > FlatSettings::kMaxDepth) {
      out_.refuse("merge keys nested deeper than " + std::to_string(FlatSettings::kMaxDepth) + " levels");
    }
    const Node& node = nodes_[mapping];
    std::unordered_set<std::string_view> seen;
    std::vector<Member> own;
    std::vector<std::pair<std::size_t, Ref>> mergeValues;  // line of the key, value
    for (std::size_t i = 0; i + 1 < node.children.size(); i += 2) {
      chargeAlias(viaAlias);
      const Ref key = node.children[i];
      const std::string_view name = keyText(key, 0);
      if (!seen.insert(name).second) {
        out_.refuse("duplicate key '" + std::string(name) + "' at line " + std::to_string(nodes_[key.node].line + 1));
      }
      if (isMergeKey(key)) {
        mergeValues.emplace_back(nodes_[key.node].line, node.children[i + 1]);
      } else {
        own.push_back({name, node.children[i + 1]});
      }
    }
    std::vector<Member> members;
    std::unordered_set<std::string_view> merged;
    for (const auto& [line, value] : mergeValues) {
      std::vector<Ref> named;
      if (nodes_[value.node].kind == Node::Kind::Sequence) {
        for (Ref item : nodes_[value.node].children) named.push_back(Ref{item.node, item.alias || value.alias});
      } else {
        named.push_back(value);
      }
      for (Ref source : named) {
        if (nodes_[source.node].kind != Node::Kind::Mapping) {
          out_.refuse("a merge key at line " + std::to_string(line + 1) + " names no mapping");
        }
        const bool via = viaAlias || source.alias;
        for (Member member : membersOf(source.node, via, merges + 1)) {
          if (seen.count(member.key) != 0 || !merged.insert(member.key).second) continue;
          member.value.alias = member.value.alias || via;
          members.push_back(member);
        }
      }
    }
    members.insert(members.end(), own.begin(), own.end());
    return members;
  }

  // A key as text: a scalar as written (no value as "~"), a collection in flow form
  // ("[a, b]", "{k: v}").
  std::string_view keyText(Ref key, std::size_t depth) {
    Node& node = nodes_[key.node];
    if (node.kind == Node::Kind::Scalar) return node.null ? std::string_view("~") : std::string_view(node.value);
    if (node.keyForm) return *node.keyForm;
    if (depth > FlatSettings::kMaxDepth) {
      out_.refuse("a key nested deeper than " + std::to_string(FlatSettings::kMaxDepth) + " levels");
    }
    const bool mapping = node.kind == Node::Kind::Mapping;
    std::string form(1, mapping ? '{' : '[');
    for (std::size_t i = 0; i < node.children.size(); ++i) {
      const std::string_view piece = keyText(node.children[i], depth + 1);
      out_.charge(piece.size() + 2);
      if (i > 0) form += mapping && i % 2 == 1 ? ": " : ", ";
      form += piece;
    }
    form += mapping ? '}' : ']';
    return *(node.keyForm = std::move(form));
  }

  std::string_view text_;
  const std::string& sourceName_;
  FlatSettings out_;
  std::vector<Node> nodes_;
  std::unordered_map<std::string, std::uint32_t> anchors_;  // the latest node of each anchor name
  std::vector<std::uint32_t> open_;                         // collections not yet ended
  std::optional<Ref> root_;
  std::size_t written_ = 0;
  std::size_t aliasNodes_ = 0;
  std::vector<std::pair<std::size_t, std::vector<PropertySource::Entry>>> documents_;  // index, settings
  std::size_t documentCount_ = 0;
};

}  // namespace

std::vector<PropertySource> readYaml(std::string_view text, const std::string& sourceName) {
  return Reader(text, sourceName).read();
}

}  // namespace tolva::settings
