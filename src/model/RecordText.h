/*
 * Builds a record's text through chained calls: the constructor writes the name and the opening
 * bracket, each add turns its field into a string for put, and str supplies the closing bracket.
 * The field's static type picks the overload, so a nested record needs only a toString().
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tolva {

// The records' text form: "Name(field=value, field=value)", absent values as "null".
class RecordText {
 public:
  explicit RecordText(const char* recordName) : out_(recordName) { out_ += '('; }

  RecordText& add(const char* field, const std::optional<std::string>& text);
  RecordText& add(const char* field, const std::optional<std::int64_t>& value);
  RecordText& add(const char* field, std::int32_t value);
  // Texts, 64-bit integers and lists have closer matching overloads, so they do not land here.
  template <class Record>
  RecordText& add(const char* field, const std::optional<Record>& record) {
    return put(field, record ? record->toString() : std::string("null"));
  }
  // A list as "[a, b]", "[]" when empty, an absent entry as "null".
  template <class Record>
  RecordText& add(const char* field, const std::optional<std::vector<std::optional<Record>>>& list) {
    if (!list) return put(field, "null");
    std::string text = "[";
    for (std::size_t i = 0; i < list->size(); ++i) {
      if (i > 0) text += ", ";
      text += (*list)[i] ? (*list)[i]->toString() : std::string("null");
    }
    text += ']';
    return put(field, text);
  }

  // The bracket goes on a copy, so calling str twice does not double it.
  std::string str() const { return out_ + ")"; }

 private:
  RecordText& put(const char* field, const std::string& value);
  std::string out_;
  bool first_ = true;
};

}  // namespace tolva
