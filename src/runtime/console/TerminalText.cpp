/*
 * Rewrites a text in one pass, each round consuming one tab, kept break, surrogate or decoded code
 * point and moving pos past it.
 */
#include "runtime/console/TerminalText.h"

#include "runtime/json/Utf8.h"

namespace tolva {

namespace {

void appendEscape(std::string& out, char32_t cp) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\u";
  // Four digits are enough, as isControl accepts nothing above 0x9F: 0x1B gives 001B.
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 0xF];
}

bool isControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

}  // namespace

std::string terminalText(std::string_view text, LineBreaks lineBreaks) {
  std::string out;
  out.reserve(text.size());
  const bool keepBreaks = lineBreaks == LineBreaks::Kept;
  for (std::size_t pos = 0; pos < text.size();) {
    const char c = text[pos];
    // With Kept, "\r\n" passes over two rounds; a carriage return without a line feed after it is
    // escaped below.
    if (c == '\t' || (keepBreaks && (c == '\n' || (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n')))) {
      out += c;
      ++pos;
      continue;
    }
    // Tested before decoding so that the surrogate's three bytes give a single "?".
    if (json::isEncodedSurrogate(text, pos)) {
      out += '?';
      pos += 3;
      continue;
    }
    const std::size_t start = pos;
    const char32_t cp = json::nextCodePoint(text, pos);
    if (isControl(cp)) {
      appendEscape(out, cp);
    } else if (cp == json::kReplacementCharacter) {
      json::appendUtf8(out, cp);
    } else {
      out.append(text, start, pos - start);
    }
  }
  return out;
}

}  // namespace tolva
