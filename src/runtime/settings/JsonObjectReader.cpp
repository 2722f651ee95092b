#include "runtime/settings/JsonObjectReader.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <type_traits>

#include "runtime/settings/FlatSettings.h"

namespace tolva::settings {

namespace {

using Json = nlohmann::ordered_json;

// Builds the value as the library's own parser would (a key given twice keeps its first
// place and takes the later value), but refuses nesting beyond the depth limit before it
// costs anything, and keeps the library's failure texts, which quote the input, to itself.
class Builder {
 public:
  explicit Builder(Json& root) : root_(root) {}

  bool null() { return put(nullptr); }
  bool boolean(bool value) { return put(value); }
  bool number_integer(Json::number_integer_t value) { return put(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return put(value); }
  bool number_float(Json::number_float_t value, const std::string&) { return put(value); }
  bool string(std::string& value) { return put(std::move(value)); }
  bool binary(Json::binary_t& value) { return put(std::move(value)); }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool key(std::string& name) {
    key_ = std::move(name);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_array() { return close(); }

  template <class Exception>
  bool parse_error(std::size_t position, const std::string&, const Exception&) {
    failure_ = "invalid JSON at byte " + std::to_string(position);
    if constexpr (std::is_same_v<Exception, Json::out_of_range>) *failure_ += ": a number out of range";
    return false;
  }

  const std::optional<std::string>& failure() const { return failure_; }

 private:
  Json& place(Json value) {
    if (open_.empty()) return root_ = std::move(value);
    Json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return parent.back();
    }
    return parent[key_] = std::move(value);
  }

  bool put(Json value) {
    place(std::move(value));
    return true;
  }

  bool open(Json value) {
    if (open_.size() >= FlatSettings::kMaxDepth) {
      failure_ = "nesting deeper than " + std::to_string(FlatSettings::kMaxDepth) + " levels";
      return false;
    }
    open_.push_back(&place(std::move(value)));
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  Json& root_;
  std::vector<Json*> open_;  // the collections not yet ended, innermost last
  std::string key_;
  std::optional<std::string> failure_;
};

void flatten(const Json& value, FlatSettings& out) {
  if (value.is_object()) {
    if (value.empty()) out.put("");
    for (const auto& [key, member] : value.items()) {
      std::size_t mark = out.enterKey(key, false);
      flatten(member, out);
      out.leave(mark);
    }
  } else if (value.is_array()) {
    if (value.empty()) out.put("");
    for (std::size_t i = 0; i < value.size(); ++i) {
      std::size_t mark = out.enterIndex(i);
      flatten(value[i], out);
      out.leave(mark);
    }
  } else if (value.is_string()) {
    out.put(value.get_ref<const std::string&>());
  } else if (!value.is_null()) {
    out.put(value.dump());
  }
}

}  // namespace

PropertySource readJsonObject(std::string_view text, const std::string& sourceName) {
  FlatSettings out(sourceName);
  Json root;
  Builder builder(root);
  if (!Json::sax_parse(text, &builder)) out.refuse(builder.failure().value_or("invalid JSON"));
  if (!root.is_object()) out.refuse("the JSON value is not an object");
  for (const auto& [key, member] : root.items()) {
    std::size_t mark = out.enterKey(key, false);
    flatten(member, out);
    out.leave(mark);
  }
  PropertySource source;
  source.name = sourceName;
  source.entries = out.take();
  return source;
}

}  // namespace tolva::settings
