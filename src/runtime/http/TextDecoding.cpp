/*
 * Converts bytes in a named character set to UTF-8. UTF-8 input, and input whose set iconv_open
 * rejects, goes through sanitizeUtf8, which rebuilds the text one code point at a time. Other
 * input runs through iconv in 4096-byte chunks of output, with a replacement character put in
 * where conversion stops on bad bytes.
 */
#include "runtime/http/TextDecoding.h"

#include <iconv.h>

#include <cerrno>

#include "runtime/http/HttpHeaders.h"
#include "runtime/json/Utf8.h"

namespace tolva::http {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool isUtf8Name(std::string_view charset) {
  return charset.empty() || charset == "utf-8" || charset == "utf8";
}

}  // namespace

std::string sanitizeUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // The loop has no step of its own and ends only because nextCodePoint moves pos forward.
  for (std::size_t pos = 0; pos < bytes.size();) json::appendUtf8(out, json::nextCodePoint(bytes, pos));
  return out;
}

std::string decodeToUtf8(std::string_view bytes, std::string_view charset) {
  std::string name = toLowerAscii(charset);
  if (isUtf8Name(name)) return sanitizeUtf8(bytes);
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return sanitizeUtf8(bytes);

  std::string out;
  std::string in(bytes);
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  char buffer[4096];
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    // Appended before the result is checked, since a call that fails may have converted good
    // characters first.
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    // E2BIG only means the buffer is full; iconv has already advanced inPtr and inLeft, so the
    // next round resumes there.
    if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    out.append(kReplacement);
    if (errno == EINVAL) break;  // a sequence cut off at the end
    ++inPtr;                     // EILSEQ: skip the byte that starts no character
    --inLeft;
  }
  char* outPtr = buffer;
  std::size_t outLeft = sizeof buffer;
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);  // the end of a stateful encoding
  out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
  iconv_close(cd);
  return out;
}

}  // namespace tolva::http
