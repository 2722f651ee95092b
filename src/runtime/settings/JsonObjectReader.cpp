/*
 * Flattens a JSON object into one list of settings by walking the parsed tree depth first, so
 * settings keep the order of the text. readJsonObject checks the root, then flatten carries the
 * path built so far down to each leaf.
 */
#include "runtime/settings/JsonObjectReader.h"

#include <nlohmann/json.hpp>

#include "runtime/settings/StartupFailure.h"

namespace tolva::settings {

namespace {

using Json = nlohmann::ordered_json;

// {"a":{"b":[1,true]}} gives a.b[0] = "1" and a.b[1] = "true".
void flatten(const Json& value, const std::string& path, PropertySource& out) {
  // An empty object or array still puts an empty value, so its key counts as set and hides the
  // same key in later sources.
  if (value.is_object()) {
    if (value.empty()) {
      out.put(path, "");
      return;
    }
    for (const auto& [key, member] : value.items()) {
      flatten(member, path.empty() ? key : path + "." + key, out);
    }
  } else if (value.is_array()) {
    if (value.empty()) {
      out.put(path, "");
      return;
    }
    for (std::size_t i = 0; i < value.size(); ++i) flatten(value[i], path + "[" + std::to_string(i) + "]", out);
  } else if (value.is_string()) {
    out.put(path, value.get<std::string>());
  } else if (!value.is_null()) {
    out.put(path, value.dump());
  }
}

}  // namespace

PropertySource readJsonObject(std::string_view text, const std::string& sourceName) {
  Json root;
  try {
    root = Json::parse(text);
  } catch (const Json::parse_error& e) {
    // The parser's own message quotes the text it read; the text may hold secrets.
    throw StartupFailure("Cannot read " + sourceName + ": invalid JSON at byte " + std::to_string(e.byte));
  }
  if (!root.is_object()) throw StartupFailure("Cannot read " + sourceName + ": the JSON value is not an object");
  PropertySource source;
  source.name = sourceName;
  // Members are flattened one by one, so an empty root gives no entries instead of one with an
  // empty key.
  for (const auto& [key, member] : root.items()) flatten(member, key, source);
  return source;
}

}  // namespace tolva::settings
