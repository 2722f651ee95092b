/*
 * Turns text and integer fields into strings for put, which alone places the separators.
 */
#include "model/RecordText.h"

namespace tolva {

RecordText& RecordText::add(const char* field, const std::optional<std::string>& text) {
  return put(field, text ? *text : std::string("null"));
}

RecordText& RecordText::add(const char* field, const std::optional<std::int64_t>& value) {
  return put(field, value ? std::to_string(*value) : std::string("null"));
}

RecordText& RecordText::add(const char* field, std::int32_t value) {
  return put(field, std::to_string(value));
}

RecordText& RecordText::put(const char* field, const std::string& value) {
  // Only later fields get a separator: id 7, then an absent xml, gives "id=7, xml=null".
  if (!first_) out_ += ", ";
  first_ = false;
  out_ += field;
  out_ += '=';
  out_ += value;
  return *this;
}

}  // namespace tolva
