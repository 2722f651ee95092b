#include "runtime/json/JsonWriter.h"

#include "runtime/json/Utf8.h"

namespace tolva::json {

namespace {

void appendUnicodeEscape(std::string& out, char32_t unit) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

}  // namespace

void appendJsonString(std::string& out, std::string_view utf8) {
  out += '"';
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = nextCodePoint(utf8, pos);
    switch (cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (cp < 0x20) {
          appendUnicodeEscape(out, cp);
        } else if (cp >= 0x10000) {
          appendUnicodeEscape(out, 0xD800 + ((cp - 0x10000) >> 10));
          appendUnicodeEscape(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
          appendUtf8(out, cp);
        }
    }
  }
  out += '"';
}

}  // namespace tolva::json
