// The generic reader with a record of its own, one field of every kind: what it hands over,
// and how its messages name the record's types.

#include "runtime/json/JsonReader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tolva::json {
namespace {

// Records every value it is given as "member=value", nested records in braces.
class Recorder : public RecordReader {
 public:
  explicit Recorder(std::string type) : type_(std::move(type)) {}

  std::string_view typeName() const override { return type_; }
  Field select(std::string_view member) override {
    member_ = std::string(member);
    if (member == "text") return {FieldKind::Text, {}};
    if (member == "small") return {FieldKind::Int32, {}};
    if (member == "big") return {FieldKind::Int64, {}};
    if (member == "when") return {FieldKind::DateTime, {}};
    if (member == "child") return {FieldKind::Record, "Child"};
    if (member == "items") return {FieldKind::RecordList, "Item"};
    return {};
  }
  void setText(std::optional<std::string> v) override { add(v.value_or("(absent)")); }
  void setInteger(std::optional<std::int64_t> v) override { add(v ? std::to_string(*v) : "(absent)"); }
  void setDateTime(std::optional<ZonedDateTime> v) override { add(v ? v->toString() : "(absent)"); }
  void setAbsent() override { add("(absent)"); }
  std::unique_ptr<RecordReader> nested() override {
    return std::make_unique<Recorder>(member_ == "child" ? "Child" : "Item");
  }
  void take(RecordReader& nested) override { add("{" + static_cast<Recorder&>(nested).log + "}"); }
  void startList() override { add("["); }
  void addAbsentEntry() override { add("(absent entry)"); }
  void endList() override { add("]"); }

  std::string log;

 private:
  void add(const std::string& value) { log += (log.empty() ? "" : " ") + member_ + "=" + value; }

  std::string type_;
  std::string member_;
};

std::string readLog(std::string_view body) {
  Recorder root("Root");
  if (!readJson(body, "", root)) return "(null)";
  return root.log;
}

std::string failureOf(std::string_view body) {
  try {
    Recorder root("Root");
    (void)readJson(body, "", root);
  } catch (const JsonReadFailure& f) {
    return f.readerMessage();
  }
  return "";
}

TEST(JsonReaderTest, HandsEveryFieldItsConvertedValue) {
  EXPECT_EQ(readLog(R"({"text":12.50,"small":"7","big":-3.9,"when":"2024-10-01T12:00:00+02:00","other":{"text":1},
    "child":{"text":true,"x":[1]},"items":[{"small":null},null,{}]})"),
            "text=12.50 small=7 big=-3 when=2024-10-01T10:00Z child={text=true} "
            "items=[ items={small=(absent)} items=(absent entry) items={} items=]");
  EXPECT_EQ(readLog(R"({"text":null,"small":" ","child":null,"items":null,"when":""})"),
            "text=(absent) small=(absent) child=(absent) items=(absent) when=(absent)");
  EXPECT_EQ(readLog("null"), "(null)");
}

TEST(JsonReaderTest, MessagesNameTheRecordsTypes) {
  EXPECT_EQ(failureOf(R"({"child":[]})"), "Cannot read an array as `Child` for Root[\"child\"]");
  EXPECT_EQ(failureOf(R"({"items":[{},"x"]})"), "Cannot read String value (\"x\") as `Item` for an entry of List<Item>[1]");
  EXPECT_EQ(failureOf(R"({"items":{}})"), "Cannot read an object as `List<Item>` for Root[\"items\"]");
  EXPECT_EQ(failureOf("[]"), "Cannot read an array as `Root` for the answer");
  EXPECT_EQ(failureOf(R"({"child":{"small":2147483648}})"),
            "Numeric value (\"2147483648\") out of range of int (-2147483648 - 2147483647) for Child[\"small\"]");
}

}  // namespace
}  // namespace tolva::json
