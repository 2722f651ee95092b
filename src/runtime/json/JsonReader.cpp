/*
 * Reads a JSON body into a tree of record readers without building a document in memory. The body
 * is decoded to UTF-8, tokens the tokeniser would refuse are masked in place, and nlohmann's SAX
 * parser then reports tokens in document order to a handler. The handler keeps a stack of frames,
 * and the top frame with the field chosen for the latest name decides whether the next value is
 * stored, skipped or refused. A handler method that returns false has recorded a message and ends
 * the parse; readJson throws that message as a JsonReadFailure.
 */
#include "runtime/json/JsonReader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <memory>
#include <vector>

#include "runtime/json/DecimalNumber.h"
#include "runtime/json/TokenMasks.h"
#include "runtime/json/JsonCharset.h"
#include "runtime/json/Utf8.h"
#include "runtime/time/IsoDateTimeParser.h"

namespace tolva::json {

namespace {

// Text and name limits are compared with utf16Length, not with the byte count, and hold for
// skipped members too.
constexpr std::size_t kMaxTextLength = 20000000;
constexpr std::size_t kMaxNameLength = 50000;
// Counted in characters of the number as written, after a masked number has its original text
// back.
constexpr std::size_t kMaxNumberLength = 1000;
constexpr std::size_t kMaxDepth = 1000;
// Input quoted in a message is cut here, so one huge value cannot flood a report.
constexpr std::size_t kMaxQuoted = 200;

// What the next value is meant to become.
enum class Slot { Root, Text, Int32, Int64, Date, Record, List, Entry, Ignored };

// An object being read, or an array of records (whose entries its owner's reader takes).
struct Frame {
  // Lives on the heap, so `reader` stays valid when the frame is moved or the stack grows.
  std::unique_ptr<RecordReader> owned;  // a nested object's reader; the root's is the caller's
  // Not owning. A list borrows it from the frame below, which stays on the stack until the list is
  // closed.
  RecordReader* reader = nullptr;       // the object's reader, or the list's owner
  bool list = false;
  // A list holds a copy of its owner's field, so messages about entries can still name the record
  // type.
  Field field;              // in an object: the field of the member whose value comes next
  std::string memberName;   // its name, for messages
  // Doubles as the 0-based index of the current entry in messages.
  std::size_t entries = 0;  // in a list: entries read so far
};

// A member whose name the reader did not select has kind None and ends up as Ignored, which makes
// its whole value skipped.
Slot slotOfField(FieldKind kind) {
  switch (kind) {
    case FieldKind::Text: return Slot::Text;
    case FieldKind::Int32: return Slot::Int32;
    case FieldKind::Int64: return Slot::Int64;
    case FieldKind::DateTime: return Slot::Date;
    case FieldKind::Record: return Slot::Record;
    case FieldKind::RecordList: return Slot::List;
    case FieldKind::None: break;
  }
  return Slot::Ignored;
}

// The cast matters where char is signed: bytes from 0x80 up would be negative, count as blank, and
// trimming would eat the end of a UTF-8 character.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Accepts "+5" and "-12"; refuses a lone sign, "1.5" and "1e3".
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
  // "5." and ".5" pass, "." fails for want of a digit, and a sign fails, so "-5" is left to the
  // ISO parser.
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
  // Step back to the start of a character so the quote stays whole UTF-8. With a three-byte
  // character starting at byte 199, byte 200 is a continuation byte, the cut moves to 199 and the
  // quote holds 199 bytes.
  std::size_t cut = kMaxQuoted;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return "\"" + std::string(text.substr(0, cut)) + "\"...";
}

// Hands nlohmann's SAX events to the record readers. Members nobody reads are skipped by
// counting their nesting alone, so no part of the document is kept that the records do not hold.
class RecordHandler {
 public:
  using json = nlohmann::json;

  // Keeps references to all three arguments, so they must outlive the handler. `text` must already
  // be masked, since positions in error messages are looked up in it.
  RecordHandler(RecordReader& root, const std::string& text, const TokenMasks& masks)
      : root_(root), text_(text), masks_(masks) {}

  bool null() {
    switch (slot()) {
      // A null answer is complete but not an object: done_ is set and readObject_ stays false,
      // which makes readJson return false.
      case Slot::Root: done_ = true; return true;
      case Slot::Text: top().reader->setText(std::nullopt); return true;
      case Slot::Int32:
      case Slot::Int64: top().reader->setInteger(std::nullopt); return true;
      case Slot::Date: top().reader->setDateTime(std::nullopt); return true;
      case Slot::Record:
      case Slot::List: top().reader->setAbsent(); return true;
      case Slot::Entry:
        top().reader->addAbsentEntry();
        // A null entry counts like any other, which keeps the index in later messages right.
        ++top().entries;
        return true;
      case Slot::Ignored: return true;
    }
    return true;
  }

  // A text field takes a boolean as the word "true" or "false"; the other slots that are read
  // refuse it.
  bool boolean(bool value) {
    const Slot s = slot();
    if (s == Slot::Ignored) return true;
    if (s == Slot::Text) {
      top().reader->setText(value ? "true" : "false");
      return true;
    }
    return mismatch(s, value ? "Boolean value (true)" : "Boolean value (false)");
  }

  bool number_integer(json::number_integer_t value) {
    // Only negative integers come this way, so 0 was written "-0".
    return number(value == 0 ? std::string("-0") : std::to_string(value));
  }
  bool number_unsigned(json::number_unsigned_t value) { return number(std::to_string(value)); }
  // The parsed double is dropped in favour of the written text, so 0.10 stays "0.10" in a text
  // field and whole numbers and dates see no binary rounding.
  bool number_float(json::number_float_t, const json::string_t& text) { return number(text); }

  bool string(json::string_t& value) {
    // Must run before any return: it advances the string ordinal, which has to count skipped
    // strings as well.
    unmask(value);
    if (utf16Length(value) > kMaxTextLength) {
      return fail("String value length (" + std::to_string(utf16Length(value)) +
                  ") exceeds the maximum allowed (" + std::to_string(kMaxTextLength) + ")");
    }
    const Slot s = slot();
    switch (s) {
      case Slot::Ignored: return true;
      case Slot::Text: top().reader->setText(std::move(value)); return true;
      case Slot::Int32:
      case Slot::Int64: return numberFromText(s, value);
      case Slot::Date: return dateFromText(value);
      default: return mismatch(s, "String value (" + shownText(value) + ")");
    }
  }

  bool binary(json::binary_t&) { return true; }

  bool start_object(std::size_t) {
    // Depth is counted before the skip test, so nesting inside ignored members is limited too.
    if (!enter()) return false;
    if (skipDepth_ > 0) {
      ++skipDepth_;
      return true;
    }
    switch (const Slot s = slot()) {
      case Slot::Root: {
        Frame frame;
        frame.reader = &root_;
        frames_.push_back(std::move(frame));
        return true;
      }
      case Slot::Record:
      case Slot::Entry: {
        Frame frame;
        // The nested reader belongs to the new frame until the object closes; leave() then offers
        // it to the parent through take().
        frame.owned = top().reader->nested();
        if (!frame.owned) return mismatch(s, "an object");
        frame.reader = frame.owned.get();
        frames_.push_back(std::move(frame));
        return true;
      }
      // No frame is pushed for a skipped value, so the enclosing record is still on top when its
      // matching end brings the counter back to 0.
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
    // Inside a skipped value the top frame is the enclosing record, whose selected field must not
    // be changed by names found there.
    if (skipDepth_ > 0) return true;
    Frame& object = top();
    // The choice stays in the frame until the next name and steers how the value in between is
    // read. select() has to see the name before it is moved away below.
    object.field = object.reader->select(name);
    object.memberName = object.field.kind == FieldKind::None ? std::string() : std::move(name);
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
      case Slot::List: {
        Frame frame;
        // A list has no reader of its own: its owner is told of the start, takes each entry, and
        // is told of the end.
        frame.reader = top().reader;
        frame.list = true;
        frame.field = top().field;
        frame.reader->startList();
        frames_.push_back(std::move(frame));
        return true;
      }
      case Slot::Ignored: skipDepth_ = 1; return true;
      default: return mismatch(s, "an array");
    }
  }

  bool end_array() { return leave(); }

  bool parse_error(std::size_t position, const std::string& lastRead, const nlohmann::detail::exception& e) {
    std::string message = e.what();
    // Drop the library's "[json.exception.parse_error.101] " tag.
    if (!message.empty() && message[0] == '[') {
      const std::size_t close = message.find("] ");
      if (close != std::string::npos) message.erase(0, close + 2);
    }
    // Has to come before the cut below, because it searches the message for the complete quote.
    quoteAsWritten(message, position, lastRead);
    if (message.size() > 4 * kMaxQuoted) message = message.substr(0, 4 * kMaxQuoted) + "...";
    return fail(message);
  }

  bool done() const { return done_; }
  bool readObject() const { return readObject_; }
  const std::string& error() const { return error_; }

 private:
  Frame& top() { return frames_.back(); }

  // The library shows a control character of a token it quotes as <U+XXXX>.
  static std::string shownToken(std::string_view raw) {
    std::string shown;
    for (char c : raw) {
      if (static_cast<unsigned char>(c) <= 0x1F) {
        // Eight characters, as in <U+000A>, and the terminating zero.
        char code[9];
        std::snprintf(code, sizeof code, "<U+%.4X>", static_cast<unsigned>(static_cast<unsigned char>(c)));
        shown += code;
      } else {
        shown += c;
      }
    }
    return shown;
  }

  // The library quotes the token it last read ("last read: '...'") from the masked text; the
  // masked spans in the quote are put back as written. `position` is where reading stopped.
  void quoteAsWritten(std::string& message, std::size_t position, const std::string& lastRead) const {
    // Clamped so that the walk below stays inside the text.
    std::size_t end = std::min(position, text_.size());
    std::size_t start = end;
    // Walk back over the raw bytes whose shown form is the quote.
    for (std::size_t q = lastRead.size(); q > 0; --start) {
      // The raw bytes do not account for the quote, so the message is left as it is.
      if (start == 0) return;
      const std::string shown = shownToken(std::string_view(text_).substr(start - 1, 1));
      if (q < shown.size() || lastRead.compare(q - shown.size(), shown.size(), shown) != 0) return;
      // One raw byte may stand for several shown characters: a line feed moves start back by 1 but
      // q by the 8 characters of <U+000A>.
      q -= shown.size();
    }
    const std::string written = shownToken(masks_.unmasked(std::string_view(text_).substr(start, end - start), start));
    if (written == lastRead) return;
    const std::string quote = "last read: '" + lastRead + "'";
    const std::size_t at = message.rfind(quote);
    // 12 is the length of "last read: '", so just the token between the quotes is replaced.
    if (at != std::string::npos) message.replace(at + 12, lastRead.size(), written);
  }

  Slot slot() const {
    // Tested first, because while skipping the top frame still describes the enclosing record or
    // list.
    if (skipDepth_ > 0) return Slot::Ignored;
    if (frames_.empty()) return Slot::Root;
    const Frame& top = frames_.back();
    if (top.list) return Slot::Entry;
    return slotOfField(top.field.kind);
  }

  // The type a value in this slot is read as, for messages.
  std::string slotTypeName(Slot s) const {
    switch (s) {
      case Slot::Root: return std::string(root_.typeName());
      case Slot::Text: return "String";
      case Slot::Int32: return "int";
      case Slot::Int64: return "Long";
      case Slot::Date: return "ZonedDateTime";
      case Slot::Record:
      case Slot::Entry: return std::string(frames_.back().field.recordType);
      case Slot::List: return listTypeName(frames_.back().field);
      case Slot::Ignored: break;
    }
    return "value";
  }

  static std::string listTypeName(const Field& field) { return "List<" + std::string(field.recordType) + ">"; }

  // Returns false so that callers can hand the result straight to the parser, which stops on it.
  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  // Where the value went, for messages: `SanctionsQueryResponse["hitCount"]`.
  std::string location() const {
    if (frames_.empty()) return "the answer";
    const Frame& top = frames_.back();
    // `entries` grows after an entry is finished, so a bad third entry is shown as [2].
    if (top.list) return "an entry of " + listTypeName(top.field) + "[" + std::to_string(top.entries) + "]";
    return std::string(top.reader->typeName()) + "[\"" + top.memberName + "\"]";
  }

  // Call it before pushing a frame for the value: both the type name and the location are taken
  // from the top frame.
  bool mismatch(Slot s, const std::string& what) {
    return fail("Cannot read " + what + " as `" + slotTypeName(s) + "` for " + location());
  }

  bool enter() {
    // 1000 open objects and arrays pass; the 1001st fails.
    if (++depth_ > kMaxDepth) {
      return fail("Document nesting depth (" + std::to_string(depth_) +
                  ") exceeds the maximum allowed (" + std::to_string(kMaxDepth) + ")");
    }
    return true;
  }

  // Shared by objects and arrays. A skipped value just lowers the counter; a list tells its owner
  // it has ended; a nested object goes to its parent; the root object completes the read.
  bool leave() {
    --depth_;
    if (skipDepth_ > 0) {
      --skipDepth_;
      return true;
    }
    // Moved out before the pop, so that the parent becomes the top frame while the finished reader
    // is still alive.
    Frame finished = std::move(frames_.back());
    frames_.pop_back();
    if (finished.list) {
      finished.reader->endList();
      return true;
    }
    if (frames_.empty()) {
      readObject_ = true;
      done_ = true;
      return true;
    }
    Frame& parent = top();
    // The nested reader is destroyed when this method returns, so the parent has to take over what
    // it needs during this call. For a list entry the parent frame's reader is the list's owner.
    parent.reader->take(*finished.reader);
    if (parent.list) ++parent.entries;
    return true;
  }

  bool number(std::string written) {
    // The ordinal advances for skipped numbers too; otherwise later masked numbers would get the
    // wrong text back. The length check follows because a masked token reads as a mere 0.
    if (const std::string* original = masks_.originalNumber(numbers_++)) written = *original;
    const std::string& text = written;
    if (text.size() > kMaxNumberLength) {
      return fail("Number value length (" + std::to_string(text.size()) +
                  ") exceeds the maximum allowed (" + std::to_string(kMaxNumberLength) + ")");
    }
    const Slot s = slot();
    switch (s) {
      case Slot::Ignored: return true;
      case Slot::Text: top().reader->setText(text); return true;
      case Slot::Int32:
      case Slot::Int64: return storeWholeNumber(s, text);
      case Slot::Date: return dateFromSeconds(text);
      default: return mismatch(s, "Number value (" + shownText(text) + ")");
    }
  }

  // Cuts a fraction toward zero, so 12.9 is stored as 12. The range is tested with the fraction
  // included, so 2147483647.5 is refused for an int.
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
    top().reader->setInteger(*value);
    return true;
  }

  bool numberFromText(Slot s, std::string_view text) {
    const std::string_view trimmed = trimBlanks(text);
    // A blank string and the word "null" clear the field instead of failing.
    if (trimmed.empty() || trimmed == "null") {
      top().reader->setInteger(std::nullopt);
      return true;
    }
    // Stricter than for number tokens: the string "1.5" is refused, while the number 1.5 is stored
    // as 1.
    if (!isWholeNumberText(trimmed)) {
      return fail("Cannot read String value (" + shownText(text) + ") as `" + slotTypeName(s) +
                  "`: not a valid whole number, for " + location());
    }
    return storeWholeNumber(s, std::string(trimmed));
  }

  // Serves number tokens and digit-only strings. 1.5 becomes 1 second and 500000000 nanoseconds;
  // -1.5 becomes -1 and -500000000.
  bool dateFromSeconds(std::string_view text) {
    const auto number = DecimalNumber::parse(text);
    const auto parts = number ? number->secondsAndNanos() : std::nullopt;
    try {
      // Thrown here so that a value too large to split is reported through the same handler as one
      // the date type refuses.
      if (!parts) throw DateTimeFailure("Instant exceeds minimum or maximum instant");
      top().reader->setDateTime(ZonedDateTime::ofEpochSecondUtc(parts->first, parts->second));
      return true;
    } catch (const DateTimeFailure& e) {
      return fail("Cannot read " + shownText(text) + " as `ZonedDateTime` for " + location() + ": " +
                  e.message().value_or(""));
    }
  }

  bool dateFromText(std::string_view text) {
    const std::string_view trimmed = trimBlanks(text);
    if (trimmed.empty()) {
      top().reader->setDateTime(std::nullopt);
      return true;
    }
    // Tested before the ISO form, so a string of plain digits is a count of seconds: "20240115"
    // means 20240115 seconds after the epoch, not a day in January.
    if (isEpochSecondsText(trimmed)) return dateFromSeconds(trimmed);
    try {
      top().reader->setDateTime(IsoDateTimeParser().parse(trimmed).toUtc());
      // Stored in UTC, whatever offset the text was written with.
      return true;
    } catch (const DateTimeFailure& e) {
      return fail("Cannot read String value (" + shownText(text) + ") as `ZonedDateTime` for " +
                  location() + ": " + e.message().value_or(""));
    }
  }

  // A string token whose lone surrogate escapes were masked takes its original content back.
  void unmask(json::string_t& token) {
    // The ordinal advances whether or not the token was masked, to stay in step with the numbering
    // in the masks.
    if (const std::string* original = masks_.originalString(strings_++)) token = *original;
  }

  RecordReader& root_;
  const std::string& text_;  // as tokenised: masked
  const TokenMasks& masks_;
  std::size_t numbers_ = 0;  // number tokens met so far
  std::size_t strings_ = 0;  // string tokens met so far, names included
  std::vector<Frame> frames_;
  // Open objects and arrays, skipped ones included, so it can exceed the number of frames.
  std::size_t depth_ = 0;
  // Open levels of the value being skipped; 0 means values go to the readers.
  std::size_t skipDepth_ = 0;
  // Set once the root value, an object or null, is complete; readObject_ is set for an object
  // alone.
  bool done_ = false;
  bool readObject_ = false;
  std::string error_;
};

bool isJsonWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

// Returns true when the body held an object and false when it held null; other root values raise
// JsonReadFailure. On failure `root` may already hold the members read so far.
bool readJson(std::string_view body, std::string_view charset, RecordReader& root) {
  std::string text = decodeJsonText(body, charset);
  std::size_t start = 0;
  while (start < text.size() && isJsonWhitespace(text[start])) ++start;
  // An empty or blank body gets its own message here, before the tokeniser can report it as a
  // syntax error.
  if (start == text.size()) throw JsonReadFailure("No content to map due to end-of-input");

  // Changes `text` in place, so it has to precede the parse, and the handler needs these masks to
  // restore the original tokens.
  const TokenMasks masks = TokenMasks::maskIn(text);
  RecordHandler handler(root, text, masks);
  // Not strict: parsing ends with the first complete value and never looks past it.
  const bool ok = nlohmann::json::sax_parse(text, &handler, nlohmann::json::input_format_t::json,
                                            /*strict=*/false, /*ignore_comments=*/false);
  if (!ok || !handler.done()) {
    throw JsonReadFailure(handler.error().empty() ? "Unexpected end-of-input" : handler.error());
  }
  return handler.readObject();
}

}  // namespace tolva::json
