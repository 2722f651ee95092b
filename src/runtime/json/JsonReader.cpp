#include "runtime/json/JsonReader.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "runtime/json/DecimalNumber.h"
#include "runtime/json/TokenMasks.h"
#include "runtime/json/JsonCharset.h"
#include "runtime/json/Utf8.h"
#include "runtime/time/IsoDateTimeParser.h"

namespace tolva::json {

namespace {

constexpr std::size_t kMaxTextLength = 20000000;
constexpr std::size_t kMaxNameLength = 50000;
constexpr std::size_t kMaxNumberLength = 1000;
constexpr std::size_t kMaxDepth = 1000;
// Input quoted in a message is cut here, so one huge value cannot flood a report.
constexpr std::size_t kMaxQuoted = 200;

using SanctionList = SanctionsQueryResponse::SanctionList;

// The members the records know, across all four.
enum class Member {
  Unknown,
  Provider, SanctionsQueryRequest, HitCount, Export, Sanctions,
  SearchParam, SearchValue,
  GlobalFileId, GenerationDate, Description,
  Id, Xml,
};

// What the next value is meant to become.
enum class Slot { Root, Text, Int32, Int64, Date, Request, ExportRecord, Hit, HitList, Ignored };

struct Frame {
  using Payload = std::variant<SanctionsQueryResponse, tolva::SanctionsQueryRequest, tolva::Export,
                               Sanction, SanctionList>;
  explicit Frame(Payload p) : payload(std::move(p)) {}
  Payload payload;
  Member member = Member::Unknown;  // in an object: the member whose value comes next
  std::string memberName;
};

struct MemberName {
  std::string_view name;
  Member member;
};

Member memberOf(const Frame::Payload& payload, std::string_view name) {
  static constexpr MemberName kResponse[] = {{"provider", Member::Provider},
                                             {"sanctionsQueryRequest", Member::SanctionsQueryRequest},
                                             {"hitCount", Member::HitCount},
                                             {"export", Member::Export},
                                             {"sanctions", Member::Sanctions}};
  static constexpr MemberName kRequest[] = {{"searchParam", Member::SearchParam},
                                            {"searchValue", Member::SearchValue}};
  static constexpr MemberName kExport[] = {{"globalFileId", Member::GlobalFileId},
                                           {"generationDate", Member::GenerationDate},
                                           {"description", Member::Description}};
  static constexpr MemberName kSanction[] = {{"id", Member::Id}, {"xml", Member::Xml}};
  auto find = [name](const auto& table) {
    for (const auto& entry : table) {
      if (entry.name == name) return entry.member;
    }
    return Member::Unknown;
  };
  switch (payload.index()) {
    case 0: return find(kResponse);
    case 1: return find(kRequest);
    case 2: return find(kExport);
    case 3: return find(kSanction);
    default: return Member::Unknown;
  }
}

const char* recordName(const Frame::Payload& payload) {
  static constexpr const char* kNames[] = {"SanctionsQueryResponse", "SanctionsQueryRequest",
                                           "Export", "Sanction", "List<Sanction>"};
  return kNames[payload.index()];
}

Slot slotOfMember(Member member) {
  switch (member) {
    case Member::Provider:
    case Member::SearchParam:
    case Member::SearchValue:
    case Member::Description:
    case Member::Xml: return Slot::Text;
    case Member::HitCount: return Slot::Int32;
    case Member::GlobalFileId:
    case Member::Id: return Slot::Int64;
    case Member::GenerationDate: return Slot::Date;
    case Member::SanctionsQueryRequest: return Slot::Request;
    case Member::Export: return Slot::ExportRecord;
    case Member::Sanctions: return Slot::HitList;
    case Member::Unknown: break;
  }
  return Slot::Ignored;
}

const char* slotTypeName(Slot slot) {
  switch (slot) {
    case Slot::Root: return "SanctionsQueryResponse";
    case Slot::Text: return "String";
    case Slot::Int32: return "int";
    case Slot::Int64: return "Long";
    case Slot::Date: return "ZonedDateTime";
    case Slot::Request: return "SanctionsQueryRequest";
    case Slot::ExportRecord: return "Export";
    case Slot::Hit: return "Sanction";
    case Slot::HitList: return "List<Sanction>";
    case Slot::Ignored: break;
  }
  return "value";
}

bool isBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool isWholeNumberText(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Digits with at most one decimal point, and at least one digit.
bool isEpochSecondsText(std::string_view s) {
  int points = 0;
  bool digit = false;
  for (char c : s) {
    if (c == '.') {
      if (++points > 1) return false;
    } else if (c >= '0' && c <= '9') {
      digit = true;
    } else {
      return false;
    }
  }
  return digit;
}

std::string shownText(std::string_view text) {
  if (text.size() <= kMaxQuoted) return "\"" + std::string(text) + "\"";
  std::size_t cut = kMaxQuoted;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return "\"" + std::string(text.substr(0, cut)) + "\"...";
}

// Builds the response from nlohmann's SAX events. Typed frames hold the records under
// construction; members nobody reads are skipped by counting their nesting alone, so no
// part of the document is kept that the response does not hold.
class ResponseHandler {
 public:
  using json = nlohmann::json;

  bool null() {
    switch (slot()) {
      case Slot::Root: done_ = true; return true;
      case Slot::Text: storeText(std::nullopt); return true;
      case Slot::Int32:
      case Slot::Int64: storeNumber(std::nullopt); return true;
      case Slot::Date: storeDate(std::nullopt); return true;
      case Slot::Request:
      case Slot::ExportRecord:
      case Slot::HitList: storeAbsentRecord(); return true;
      case Slot::Hit: std::get<SanctionList>(frames_.back().payload).emplace_back(); return true;
      case Slot::Ignored: return true;
    }
    return true;
  }

  bool boolean(bool value) {
    const Slot s = slot();
    if (s == Slot::Ignored) return true;
    if (s == Slot::Text) {
      storeText(value ? "true" : "false");
      return true;
    }
    return mismatch(s, value ? "Boolean value (true)" : "Boolean value (false)");
  }

  explicit ResponseHandler(const TokenMasks& masks) : masks_(masks) {}

  bool number_integer(json::number_integer_t value) {
    // Only negative integers come this way, so 0 was written "-0".
    return number(value == 0 ? std::string("-0") : std::to_string(value));
  }
  bool number_unsigned(json::number_unsigned_t value) { return number(std::to_string(value)); }
  bool number_float(json::number_float_t, const json::string_t& text) { return number(text); }

  bool string(json::string_t& value) {
    unmask(value);
    if (utf16Length(value) > kMaxTextLength) {
      return fail("String value length (" + std::to_string(utf16Length(value)) +
                  ") exceeds the maximum allowed (" + std::to_string(kMaxTextLength) + ")");
    }
    const Slot s = slot();
    switch (s) {
      case Slot::Ignored: return true;
      case Slot::Text: storeText(std::move(value)); return true;
      case Slot::Int32:
      case Slot::Int64: return numberFromText(s, value);
      case Slot::Date: return dateFromText(value);
      default: return mismatch(s, "String value (" + shownText(value) + ")");
    }
  }

  bool binary(json::binary_t&) { return true; }

  bool start_object(std::size_t) {
    if (!enter()) return false;
    if (skipDepth_ > 0) {
      ++skipDepth_;
      return true;
    }
    switch (const Slot s = slot()) {
      case Slot::Root: frames_.emplace_back(SanctionsQueryResponse()); return true;
      case Slot::Request: frames_.emplace_back(tolva::SanctionsQueryRequest()); return true;
      case Slot::ExportRecord: frames_.emplace_back(tolva::Export()); return true;
      case Slot::Hit: frames_.emplace_back(Sanction()); return true;
      case Slot::Ignored: skipDepth_ = 1; return true;
      default: return mismatch(s, "an object");
    }
  }

  bool key(json::string_t& name) {
    unmask(name);
    if (utf16Length(name) > kMaxNameLength) {
      return fail("Name length (" + std::to_string(utf16Length(name)) +
                  ") exceeds the maximum allowed (" + std::to_string(kMaxNameLength) + ")");
    }
    if (skipDepth_ > 0) return true;
    Frame& top = frames_.back();
    top.member = memberOf(top.payload, name);
    top.memberName = top.member == Member::Unknown ? std::string() : std::move(name);
    return true;
  }

  bool end_object() { return leave(); }

  bool start_array(std::size_t) {
    if (!enter()) return false;
    if (skipDepth_ > 0) {
      ++skipDepth_;
      return true;
    }
    switch (const Slot s = slot()) {
      case Slot::HitList: frames_.emplace_back(SanctionList()); return true;
      case Slot::Ignored: skipDepth_ = 1; return true;
      default: return mismatch(s, "an array");
    }
  }

  bool end_array() { return leave(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    std::string message = e.what();
    // Drop the library's "[json.exception.parse_error.101] " tag.
    if (!message.empty() && message[0] == '[') {
      const std::size_t close = message.find("] ");
      if (close != std::string::npos) message.erase(0, close + 2);
    }
    if (message.size() > 4 * kMaxQuoted) message = message.substr(0, 4 * kMaxQuoted) + "...";
    return fail(message);
  }

  bool done() const { return done_; }
  const std::optional<SanctionsQueryResponse>& result() const { return result_; }
  const std::string& error() const { return error_; }

 private:
  Slot slot() const {
    if (skipDepth_ > 0) return Slot::Ignored;
    if (frames_.empty()) return Slot::Root;
    const Frame& top = frames_.back();
    if (std::holds_alternative<SanctionList>(top.payload)) return Slot::Hit;
    return slotOfMember(top.member);
  }

  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  // Where the value went, for messages: `SanctionsQueryResponse["hitCount"]`.
  std::string location() const {
    if (frames_.empty()) return "the answer";
    const Frame& top = frames_.back();
    if (std::holds_alternative<SanctionList>(top.payload)) {
      return "an entry of List<Sanction>[" + std::to_string(std::get<SanctionList>(top.payload).size()) + "]";
    }
    return std::string(recordName(top.payload)) + "[\"" + top.memberName + "\"]";
  }

  bool mismatch(Slot s, const std::string& what) {
    return fail("Cannot read " + what + " as `" + slotTypeName(s) + "` for " + location());
  }

  bool enter() {
    if (++depth_ > kMaxDepth) {
      return fail("Document nesting depth (" + std::to_string(depth_) +
                  ") exceeds the maximum allowed (" + std::to_string(kMaxDepth) + ")");
    }
    return true;
  }

  bool leave() {
    --depth_;
    if (skipDepth_ > 0) {
      --skipDepth_;
      return true;
    }
    Frame finished = std::move(frames_.back());
    frames_.pop_back();
    if (frames_.empty()) {
      result_ = std::move(std::get<SanctionsQueryResponse>(finished.payload));
      done_ = true;
      return true;
    }
    Frame& parent = frames_.back();
    if (auto* list = std::get_if<SanctionList>(&parent.payload)) {
      list->push_back(std::move(std::get<Sanction>(finished.payload)));
      return true;
    }
    auto& response = std::get<SanctionsQueryResponse>(parent.payload);
    switch (parent.member) {
      case Member::SanctionsQueryRequest:
        response.setSanctionsQueryRequest(std::move(std::get<tolva::SanctionsQueryRequest>(finished.payload)));
        break;
      case Member::Export: response.setExport(std::move(std::get<tolva::Export>(finished.payload))); break;
      case Member::Sanctions: response.setSanctions(std::move(std::get<SanctionList>(finished.payload))); break;
      default: break;
    }
    return true;
  }

  void storeAbsentRecord() {
    auto& response = std::get<SanctionsQueryResponse>(frames_.back().payload);
    switch (frames_.back().member) {
      case Member::SanctionsQueryRequest: response.setSanctionsQueryRequest(std::nullopt); break;
      case Member::Export: response.setExport(std::nullopt); break;
      case Member::Sanctions: response.setSanctions(std::nullopt); break;
      default: break;
    }
  }

  void storeText(std::optional<std::string> text) {
    Frame& top = frames_.back();
    switch (top.member) {
      case Member::Provider: std::get<SanctionsQueryResponse>(top.payload).setProvider(std::move(text)); break;
      case Member::SearchParam: std::get<tolva::SanctionsQueryRequest>(top.payload).setSearchParam(std::move(text)); break;
      case Member::SearchValue: std::get<tolva::SanctionsQueryRequest>(top.payload).setSearchValue(std::move(text)); break;
      case Member::Description: std::get<tolva::Export>(top.payload).setDescription(std::move(text)); break;
      case Member::Xml: std::get<Sanction>(top.payload).setXml(std::move(text)); break;
      default: break;
    }
  }

  // An absent number: 0 for the hit count.
  void storeNumber(std::optional<std::int64_t> value) {
    Frame& top = frames_.back();
    switch (top.member) {
      case Member::HitCount:
        std::get<SanctionsQueryResponse>(top.payload).setHitCount(static_cast<std::int32_t>(value.value_or(0)));
        break;
      case Member::GlobalFileId: std::get<tolva::Export>(top.payload).setGlobalFileId(value); break;
      case Member::Id: std::get<Sanction>(top.payload).setId(value); break;
      default: break;
    }
  }

  void storeDate(std::optional<ZonedDateTime> date) {
    std::get<tolva::Export>(frames_.back().payload).setGenerationDate(std::move(date));
  }

  bool number(std::string written) {
    if (const std::string* original = masks_.originalNumber(numbers_++)) written = *original;
    const std::string& text = written;
    if (text.size() > kMaxNumberLength) {
      return fail("Number value length (" + std::to_string(text.size()) +
                  ") exceeds the maximum allowed (" + std::to_string(kMaxNumberLength) + ")");
    }
    const Slot s = slot();
    switch (s) {
      case Slot::Ignored: return true;
      case Slot::Text: storeText(text); return true;
      case Slot::Int32:
      case Slot::Int64: return storeWholeNumber(s, text);
      case Slot::Date: return dateFromSeconds(text);
      default: return mismatch(s, "Number value (" + shownText(text) + ")");
    }
  }

  bool storeWholeNumber(Slot s, const std::string& text) {
    const bool isInt = s == Slot::Int32;
    const std::int64_t min = isInt ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int64_t>::min();
    const std::int64_t max = isInt ? std::numeric_limits<std::int32_t>::max() : std::numeric_limits<std::int64_t>::max();
    const auto number = DecimalNumber::parse(text);
    const auto value = number ? number->truncatedWithin(min, max) : std::nullopt;
    if (!value) {
      return fail("Numeric value (" + shownText(text) + ") out of range of " + (isInt ? "int" : "long") +
                  " (" + std::to_string(min) + " - " + std::to_string(max) + ") for " + location());
    }
    storeNumber(*value);
    return true;
  }

  bool numberFromText(Slot s, std::string_view text) {
    const std::string_view trimmed = trimBlanks(text);
    if (trimmed.empty() || trimmed == "null") {
      storeNumber(std::nullopt);
      return true;
    }
    if (!isWholeNumberText(trimmed)) {
      return fail("Cannot read String value (" + shownText(text) + ") as `" + slotTypeName(s) +
                  "`: not a valid whole number, for " + location());
    }
    return storeWholeNumber(s, std::string(trimmed));
  }

  bool dateFromSeconds(std::string_view text) {
    const auto number = DecimalNumber::parse(text);
    const auto parts = number ? number->secondsAndNanos() : std::nullopt;
    try {
      if (!parts) throw DateTimeFailure("Instant exceeds minimum or maximum instant");
      storeDate(ZonedDateTime::ofEpochSecondUtc(parts->first, parts->second));
      return true;
    } catch (const DateTimeFailure& e) {
      return fail("Cannot read " + shownText(text) + " as `ZonedDateTime` for " + location() + ": " +
                  e.message().value_or(""));
    }
  }

  bool dateFromText(std::string_view text) {
    const std::string_view trimmed = trimBlanks(text);
    if (trimmed.empty()) {
      storeDate(std::nullopt);
      return true;
    }
    if (isEpochSecondsText(trimmed)) return dateFromSeconds(trimmed);
    try {
      storeDate(IsoDateTimeParser().parse(trimmed).toUtc());
      return true;
    } catch (const DateTimeFailure& e) {
      return fail("Cannot read String value (" + shownText(text) + ") as `ZonedDateTime` for " +
                  location() + ": " + e.message().value_or(""));
    }
  }

  // A string token whose lone surrogate escapes were masked takes its original content back.
  void unmask(json::string_t& token) {
    if (const std::string* original = masks_.originalString(strings_++)) token = *original;
  }

  const TokenMasks& masks_;
  std::size_t numbers_ = 0;  // number tokens met so far
  std::size_t strings_ = 0;  // string tokens met so far, names included
  std::vector<Frame> frames_;
  std::size_t depth_ = 0;
  std::size_t skipDepth_ = 0;
  bool done_ = false;
  std::optional<SanctionsQueryResponse> result_;
  std::string error_;
};

bool isJsonWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::optional<SanctionsQueryResponse> readSanctionsQueryResponse(std::string_view body,
                                                                 std::string_view charset) {
  std::string text = decodeJsonText(body, charset);
  std::size_t start = 0;
  while (start < text.size() && isJsonWhitespace(text[start])) ++start;
  if (start == text.size()) throw JsonReadFailure("No content to map due to end-of-input");

  const TokenMasks masks = TokenMasks::maskIn(text);
  ResponseHandler handler(masks);
  // Not strict: parsing ends with the first complete value and never looks past it.
  const bool ok = nlohmann::json::sax_parse(text, &handler, nlohmann::json::input_format_t::json,
                                            /*strict=*/false, /*ignore_comments=*/false);
  if (!ok || !handler.done()) {
    throw JsonReadFailure(handler.error().empty() ? "Unexpected end-of-input" : handler.error());
  }
  return handler.result();
}

}  // namespace tolva::json
