/*
 * Turns a JSON body into UTF-8 text. For the Unicode charset names, decodeJsonText ignores which
 * one was given and lets detect decide from the first bytes, then strips the mark and converts.
 * Other names go to iconv. The paths treat bad input differently: UTF-16 and named charsets get
 * replacement characters, UTF-32 throws, and UTF-8 is passed on unchanged.
 */
#include "runtime/json/JsonCharset.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "runtime/json/JsonReadFailure.h"
#include "runtime/json/Utf8.h"

namespace tolva::json {

namespace {

enum class Encoding { Utf8, Utf16Be, Utf16Le, Utf32Be, Utf32Le };

// The comparison is exact, so the name must already be in lower case; an upper-case "UTF-8" would
// take the iconv path instead.
bool isUnicodeCharset(std::string_view charset) {
  static constexpr std::array<std::string_view, 9> kNames = {
      "", "utf-8", "utf8", "utf-16", "utf-16be", "utf-16le", "utf-32", "utf-32be", "utf-32le"};
  for (auto name : kNames) {
    if (charset == name) return true;
  }
  return false;
}

// The cast keeps bytes from 0x80 up from turning negative, which would spoil the comparisons and
// shifts built on it.
unsigned byteAt(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// Picks the encoding from a byte-order mark, or else from where the zero bytes fall around
// the first character, which in JSON is always ASCII. Returns the mark's length in `bom`.
Encoding detect(std::string_view b, std::size_t& bom) {
  bom = 0;
  const std::size_t n = b.size();
  if (n >= 4 && byteAt(b, 0) == 0 && byteAt(b, 1) == 0 && byteAt(b, 2) == 0xFE && byteAt(b, 3) == 0xFF) {
    bom = 4;
    return Encoding::Utf32Be;
  }
  // Must come before the UTF-16 little-endian test, because FF FE 00 00 also starts with that
  // encoding's mark FF FE.
  if (n >= 4 && byteAt(b, 0) == 0xFF && byteAt(b, 1) == 0xFE && byteAt(b, 2) == 0 && byteAt(b, 3) == 0) {
    bom = 4;
    return Encoding::Utf32Le;
  }
  if (n >= 2 && byteAt(b, 0) == 0xFE && byteAt(b, 1) == 0xFF) {
    bom = 2;
    return Encoding::Utf16Be;
  }
  if (n >= 2 && byteAt(b, 0) == 0xFF && byteAt(b, 1) == 0xFE) {
    bom = 2;
    return Encoding::Utf16Le;
  }
  if (n >= 3 && byteAt(b, 0) == 0xEF && byteAt(b, 1) == 0xBB && byteAt(b, 2) == 0xBF) {
    bom = 3;
    return Encoding::Utf8;
  }
  // Without a mark, "{" is 00 00 00 7B in big-endian UTF-32 and 7B 00 00 00 in little-endian.
  if (n >= 4 && byteAt(b, 0) == 0 && byteAt(b, 1) == 0 && byteAt(b, 2) == 0 && byteAt(b, 3) != 0) {
    return Encoding::Utf32Be;
  }
  if (n >= 4 && byteAt(b, 0) != 0 && byteAt(b, 1) == 0 && byteAt(b, 2) == 0 && byteAt(b, 3) == 0) {
    return Encoding::Utf32Le;
  }
  // Two bytes are enough here, but only after the UTF-32 tests: 7B 00 begins "{" in both
  // little-endian encodings.
  if (n >= 2 && byteAt(b, 0) == 0 && byteAt(b, 1) != 0) return Encoding::Utf16Be;
  if (n >= 2 && byteAt(b, 0) != 0 && byteAt(b, 1) == 0) return Encoding::Utf16Le;
  return Encoding::Utf8;
}

std::string fromUtf16(std::string_view b, bool bigEndian) {
  std::string out;
  out.reserve(b.size());
  const auto unitAt = [&](std::size_t i) {
    return bigEndian ? (byteAt(b, i) << 8 | byteAt(b, i + 1)) : (byteAt(b, i + 1) << 8 | byteAt(b, i));
  };
  std::size_t i = 0;
  for (; i + 1 < b.size(); i += 2) {
    const char32_t unit = unitAt(i);
    // A high surrogate needs a whole second unit after it. D83D DE00 gives 0x10000 + 0xF400 +
    // 0x200 = 0x1F600. If the next unit is not a low surrogate, only this one is replaced and the
    // next is read on its own.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < b.size()) {
      const char32_t next = unitAt(i + 2);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        // Together with the loop's own step this passes both units of the pair.
        i += 2;
        continue;
      }
    }
    // A surrogate without its partner cannot be held in UTF-8.
    appendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? kReplacementCharacter : unit);
  }
  if (i < b.size()) appendUtf8(out, kReplacementCharacter);  // a last odd byte
  return out;
}

std::string fromUtf32(std::string_view b, bool bigEndian) {
  std::string out;
  out.reserve(b.size() / 2);
  std::size_t i = 0;
  for (; i + 3 < b.size(); i += 4) {
    const char32_t c = bigEndian ? (byteAt(b, i) << 24 | byteAt(b, i + 1) << 16 | byteAt(b, i + 2) << 8 | byteAt(b, i + 3))
                                 : (byteAt(b, i + 3) << 24 | byteAt(b, i + 2) << 16 | byteAt(b, i + 1) << 8 | byteAt(b, i));
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      char buf[96];
      // The character number counts from 0 after any byte-order mark, which the caller has already
      // cut off.
      std::snprintf(buf, sizeof buf, "Invalid UTF-32 character 0x%x at char #%zu", static_cast<unsigned>(c), i / 4);
      throw JsonReadFailure(buf);
    }
    appendUtf8(out, c);
  }
  // One to three bytes left over cannot form a character.
  if (i < b.size()) {
    throw JsonReadFailure("Unexpected EOF in the middle of a 4-byte UTF-32 char");
  }
  return out;
}

std::string fromNamedCharset(std::string_view body, std::string_view charset) {
  const std::string name(charset);
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // No descriptor is open at this point, so there is nothing to close before throwing.
    throw JsonReadFailure("Unsupported character set: " + name);
  }
  std::string out;
  std::array<char, 4096> buffer;
  // iconv takes a non-const input pointer but does not write to the input bytes.
  char* in = const_cast<char*>(body.data());
  std::size_t inLeft = body.size();
  while (true) {
    char* o = buffer.data();
    std::size_t oLeft = buffer.size();
    const std::size_t r = inLeft > 0 ? iconv(cd, &in, &inLeft, &o, &oLeft) : iconv(cd, nullptr, nullptr, &o, &oLeft);
    // Saved at once, because the append below may allocate and change errno.
    const int err = errno;
    out.append(buffer.data(), buffer.size() - oLeft);
    if (r != static_cast<std::size_t>(-1)) {
      if (inLeft == 0) break;
      continue;
    }
    // The buffer was full; the next round goes on from where iconv left the input pointer.
    if (err == E2BIG) continue;
    // An ill-formed byte (EILSEQ) or an incomplete sequence at the end (EINVAL).
    appendUtf8(out, kReplacementCharacter);
    // An incomplete sequence ends the conversion, while an ill-formed one costs a single byte, so
    // decoding picks up again at the following byte.
    if (err == EINVAL || inLeft <= 1) {
      if (err == EINVAL) break;
      ++in;
      --inLeft;
      if (inLeft == 0) break;
      continue;
    }
    ++in;
    --inLeft;
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string decodeJsonText(std::string_view body, std::string_view charset) {
  std::string text;
  if (isUnicodeCharset(charset)) {
    std::size_t bom = 0;
    const Encoding encoding = detect(body, bom);
    const std::string_view rest = body.substr(bom);
    switch (encoding) {
      // Ill-formed UTF-8 is not looked for here; it reaches whoever reads the text.
      case Encoding::Utf8: return std::string(rest);
      case Encoding::Utf16Be: text = fromUtf16(rest, true); break;
      case Encoding::Utf16Le: text = fromUtf16(rest, false); break;
      case Encoding::Utf32Be: text = fromUtf32(rest, true); break;
      case Encoding::Utf32Le: text = fromUtf32(rest, false); break;
    }
    return text;
  }
  text = fromNamedCharset(body, charset);
  // In a named charset a mark can be recognised only after conversion, when it appears as these
  // three bytes.
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  return text;
}

}  // namespace tolva::json
