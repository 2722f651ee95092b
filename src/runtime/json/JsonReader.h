#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/json/JsonReadFailure.h"
#include "runtime/time/ZonedDateTime.h"

namespace tolva::json {

// What the value of a member becomes.
enum class FieldKind {
  None,        // no field: the member is skipped with its whole value
  Text,        // a text; numbers and booleans give their JSON text as written
  Int32,       // a whole number within 32 bits
  Int64,       // a whole number within 64 bits
  DateTime,    // an ISO-8601 date-time with an offset, or seconds since the epoch; read in UTC
  Record,      // an object read by a nested RecordReader
  RecordList,  // an array of such objects, a null entry kept as an absent entry
};

struct Field {
  FieldKind kind = FieldKind::None;
  // For Record the record's type name, for RecordList its entries' type name (for messages).
  std::string_view recordType;
};

// One JSON object being read into a record. The reader asks which field each member sets
// and hands over the field's value, already converted; absent stands for JSON null and, for
// numbers, a blank or "null" text (a field with a default takes its default then).
class RecordReader {
 public:
  virtual ~RecordReader() = default;

  // The record's type name, for messages.
  virtual std::string_view typeName() const = 0;
  // Selects the field that the member with this exact name sets; the values below go to it.
  virtual Field select(std::string_view member) = 0;

  virtual void setText(std::optional<std::string>) {}
  virtual void setInteger(std::optional<std::int64_t>) {}
  virtual void setDateTime(std::optional<ZonedDateTime>) {}
  // JSON null for a Record or RecordList field.
  virtual void setAbsent() {}

  // A reader for the object of the selected Record field or for an entry of its RecordList.
  virtual std::unique_ptr<RecordReader> nested() { return nullptr; }
  // The nested object has been read: the Record field takes it, or the list as its next entry.
  virtual void take(RecordReader&) {}
  // The selected RecordList field's array: it opens, holds a null entry, closes.
  virtual void startList() {}
  virtual void addAbsentEntry() {}
  virtual void endList() {}
};

// Reads an answer body into `root`. `charset` is the content type's charset parameter in lower
// case (empty when there is none). Only the first complete JSON value is read; whatever
// follows it is ignored. Members without a field are skipped whole, the last of repeated
// members wins, and values of another JSON kind are converted where that is safe (numbers and
// booleans to text, whole-number text to numbers, numbers with a fraction cut toward zero,
// blank or "null" text to an absent number). Returns false when the value is the literal null.
// Throws JsonReadFailure when the body is blank, not well-formed, nested deeper than 1000
// levels, holds a text over 20000000 characters, a member name over 50000 or a number over
// 1000, a value out of its field's range, or a value that cannot become its field; `root` is
// then to be dropped.
bool readJson(std::string_view body, std::string_view charset, RecordReader& root);

}  // namespace tolva::json
