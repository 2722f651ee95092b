/*
 * Writes the query request as JSON and reads the response back into its records. Writing is plain
 * string building. Reading is driven by json::readJson, which works through a RecordReader: select
 * maps a member name to the kind of its value, and a setter stores the value. For records inside
 * the response, nested makes a reader of the right type and take moves its finished record out.
 * Each reader owns the record it fills until then.
 */
#include "dto/RecordJson.h"

#include <memory>
#include <utility>

#include "runtime/json/JsonReader.h"
#include "runtime/json/JsonWriter.h"

namespace tolva {

namespace {

using json::Field;
using json::FieldKind;
using json::RecordReader;

// An absent value is written as an explicit null, so both members are present in every request.
void appendMember(std::string& out, std::string_view name, const std::optional<std::string>& value) {
  json::appendJsonString(out, name);
  out += ':';
  if (value) {
    json::appendJsonString(out, *value);
  } else {
    out += "null";
  }
}

// The member names of a record and the fields they set; a record's reader keeps which one
// the next value goes to.
template <class Member>
struct MemberField {
  std::string_view name;
  Member member;
  Field field;
};

// An unknown name returns a default Field and leaves selected as it was. N is deduced from the
// table, so a new member needs only a new row.
template <class Member, std::size_t N>
Field selectIn(const MemberField<Member> (&table)[N], std::string_view name, Member& selected) {
  for (const auto& entry : table) {
    if (entry.name == name) {
      selected = entry.member;
      return entry.field;
    }
  }
  return {};
}

// A hit and an export have one field of each kind, so the kind of a value tells its field.
class SanctionReader : public RecordReader {
 public:
  std::string_view typeName() const override { return "Sanction"; }
  Field select(std::string_view name) override {
    static constexpr MemberField<int> kMembers[] = {{"id", 0, {FieldKind::Int64, {}}},
                                                    {"xml", 1, {FieldKind::Text, {}}}};
    // Needed only to satisfy selectIn; the result is dropped because each setter here serves a
    // single member.
    int member = 0;
    return selectIn(kMembers, name, member);
  }
  void setInteger(std::optional<std::int64_t> value) override { sanction_.setId(value); }
  void setText(std::optional<std::string> value) override { sanction_.setXml(std::move(value)); }

  Sanction sanction_;
};

class ExportReader : public RecordReader {
 public:
  std::string_view typeName() const override { return "Export"; }
  Field select(std::string_view name) override {
    static constexpr MemberField<int> kMembers[] = {{"globalFileId", 0, {FieldKind::Int64, {}}},
                                                    {"generationDate", 1, {FieldKind::DateTime, {}}},
                                                    {"description", 2, {FieldKind::Text, {}}}};
    // Dropped as in SanctionReader. A second member of a kind already used here would need a kept
    // selection, as RequestReader has.
    int member = 0;
    return selectIn(kMembers, name, member);
  }
  void setInteger(std::optional<std::int64_t> value) override { export_.setGlobalFileId(value); }
  void setDateTime(std::optional<ZonedDateTime> value) override { export_.setGenerationDate(std::move(value)); }
  void setText(std::optional<std::string> value) override { export_.setDescription(std::move(value)); }

  Export export_;
};

class RequestReader : public RecordReader {
 public:
  enum class Member { SearchParam, SearchValue };

  std::string_view typeName() const override { return "SanctionsQueryRequest"; }
  Field select(std::string_view name) override {
    static constexpr MemberField<Member> kMembers[] = {
        {"searchParam", Member::SearchParam, {FieldKind::Text, {}}},
        {"searchValue", Member::SearchValue, {FieldKind::Text, {}}}};
    return selectIn(kMembers, name, member_);
  }
  // Both members are texts, so the kind cannot tell them apart, and the member kept by select
  // decides.
  void setText(std::optional<std::string> value) override {
    if (member_ == Member::SearchParam) {
      request_.setSearchParam(std::move(value));
    } else {
      request_.setSearchValue(std::move(value));
    }
  }

  SanctionsQueryRequest request_;

 private:
  Member member_ = Member::SearchParam;
};

class ResponseReader : public RecordReader {
 public:
  enum class Member { Provider, SanctionsQueryRequest, HitCount, Export, Sanctions };

  std::string_view typeName() const override { return "SanctionsQueryResponse"; }
  Field select(std::string_view name) override {
    // The record names in this table match the typeName() of the readers that nested makes; keep
    // the two in step.
    static constexpr MemberField<Member> kMembers[] = {
        {"provider", Member::Provider, {FieldKind::Text, {}}},
        {"sanctionsQueryRequest", Member::SanctionsQueryRequest, {FieldKind::Record, "SanctionsQueryRequest"}},
        {"hitCount", Member::HitCount, {FieldKind::Int32, {}}},
        {"export", Member::Export, {FieldKind::Record, "Export"}},
        {"sanctions", Member::Sanctions, {FieldKind::RecordList, "Sanction"}}};
    return selectIn(kMembers, name, member_);
  }
  // provider is the only text and hitCount the only integer, so these two setters do not look at
  // member_.
  void setText(std::optional<std::string> value) override { response_.setProvider(std::move(value)); }
  // An absent hit count is 0.
  void setInteger(std::optional<std::int64_t> value) override {
    // The cast makes no range check of its own; the member is declared as Int32 in the table
    // above.
    response_.setHitCount(static_cast<std::int32_t>(value.value_or(0)));
  }
  // Clears the selected member, so a null also removes a value that an earlier member of the same
  // name had set.
  void setAbsent() override {
    switch (member_) {
      case Member::SanctionsQueryRequest: response_.setSanctionsQueryRequest(std::nullopt); break;
      case Member::Export: response_.setExport(std::nullopt); break;
      case Member::Sanctions: response_.setSanctions(std::nullopt); break;
      default: break;
    }
  }
  // The nested reader keeps its own selection, so member_ here still names the same member when
  // take is called.
  std::unique_ptr<RecordReader> nested() override {
    switch (member_) {
      case Member::SanctionsQueryRequest: return std::make_unique<RequestReader>();
      case Member::Export: return std::make_unique<ExportReader>();
      case Member::Sanctions: return std::make_unique<SanctionReader>();
      default: return nullptr;
    }
  }
  // static_cast does no check at run time, so each case must name the very type that nested
  // creates for that member.
  void take(RecordReader& nested) override {
    switch (member_) {
      case Member::SanctionsQueryRequest:
        response_.setSanctionsQueryRequest(std::move(static_cast<RequestReader&>(nested).request_));
        break;
      case Member::Export: response_.setExport(std::move(static_cast<ExportReader&>(nested).export_)); break;
      // Hits are gathered in the order they are read and reach the response only in endList.
      case Member::Sanctions: hits_.push_back(std::move(static_cast<SanctionReader&>(nested).sanction_)); break;
      default: break;
    }
  }
  // endList moves from hits_, which leaves its contents unspecified; clearing makes a repeated
  // "sanctions" member start empty and replace the earlier list.
  void startList() override { hits_.clear(); }
  // A null in the list keeps its place as an entry without a value. TolvaShell::queryApi refuses
  // such an entry when it gets there.
  void addAbsentEntry() override { hits_.emplace_back(); }
  // An empty list is stored as a present, empty one, which differs from the absent list that
  // setAbsent leaves.
  void endList() override { response_.setSanctions(std::move(hits_)); }

  SanctionsQueryResponse response_;

 private:
  Member member_ = Member::Provider;
  SanctionsQueryResponse::SanctionList hits_;  // the list being read
};

}  // namespace

// A parameter "bic" without a value gives {"searchParam":"bic","searchValue":null}.
std::string writeSanctionsQueryRequest(const SanctionsQueryRequest& request) {
  std::string out = "{";
  appendMember(out, "searchParam", request.getSearchParam());
  out += ',';
  appendMember(out, "searchValue", request.getSearchValue());
  out += '}';
  return out;
}

std::optional<SanctionsQueryResponse> readSanctionsQueryResponse(std::string_view body,
                                                                 std::string_view charset) {
  ResponseReader root;
  // false means that there was no record to read. It becomes an empty result, so callers can tell
  // it from a response whose members are all absent.
  if (!json::readJson(body, charset, root)) return std::nullopt;
  return std::move(root.response_);
}

}  // namespace tolva
