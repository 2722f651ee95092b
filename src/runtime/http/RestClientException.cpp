/*
 * Builds the kinds and messages of the exceptions raised for HTTP answers. For an error status,
 * the kind joins the exception family to a status name, and the message passes the body through
 * decoding, redaction and control escaping, in that order. The exceptions also keep the status,
 * headers and raw body, so callers can reach the unredacted bytes even though the message hides
 * the secrets.
 */
#include "runtime/http/RestClientException.h"

#include <string_view>

#include "runtime/http/TextDecoding.h"

namespace tolva::http {

namespace {

const char* clientErrorName(int code) {
  switch (code) {
    case 400: return "BadRequest";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "NotFound";
    case 405: return "MethodNotAllowed";
    case 406: return "NotAcceptable";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 415: return "UnsupportedMediaType";
    case 422: return "UnprocessableEntity";
    case 429: return "TooManyRequests";
    // Null tells kindFor to use the family alone, so 418 yields plain "HttpClientErrorException".
    default: return nullptr;
  }
}

const char* serverErrorName(int code) {
  switch (code) {
    case 500: return "InternalServerError";
    case 501: return "NotImplemented";
    case 502: return "BadGateway";
    case 503: return "ServiceUnavailable";
    case 504: return "GatewayTimeout";
    default: return nullptr;
  }
}

std::string kindFor(const char* family, const char* name) {
  std::string kind = family;
  if (name) kind += std::string(".") + name;
  return kind;
}

// Replaces line breaks by "<EOL>" and the other control characters (U+0000 to U+001F,
// U+007F to U+009F) by "?" in well-formed UTF-8 text.
std::string escapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because where char is signed, bytes from 0x80 up would be negative and pass the `c
    // < 0x20` test below.
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || c == '\r') {
      // Each character is replaced by itself, so a CR LF pair becomes "<EOL><EOL>".
      out += "<EOL>";
    } else if (c < 0x20 || c == 0x7F) {
      // U+0080 to U+009F are encoded as 0xC2 and a second byte 0x80 to 0x9F. Both bytes must be
      // tested together, since the same second byte after another lead belongs to an ordinary
      // character: C2 85 becomes one "?", while C3 85 stays.
      out += '?';
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      out += '?';
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

std::string redactSecrets(std::string text, const std::vector<std::string>& secrets) {
  constexpr std::string_view kRedacted = "[redacted]";
  for (const std::string& secret : secrets) {
    // An empty string is found at every position, so searching for it would insert the marker
    // throughout the text.
    if (secret.empty()) continue;
    // The search resumes behind the marker just written. A secret such as "red", which occurs in
    // "[redacted]" itself, would otherwise be found again without end.
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + kRedacted.size())) {
      text.replace(at, secret.size(), kRedacted);
    }
  }
  return text;
}

std::string statusMessage(int statusCode, const std::string& statusText, const std::string& body,
                          const std::string& charset, const std::vector<std::string>& secrets) {
  std::string out = std::to_string(statusCode) + " " + statusText + ": ";
  if (body.empty()) return out + "[no body]";
  // Decoding comes first because secrets are matched against the decoded text, and escapeControls
  // expects UTF-8. Escaping comes last: done earlier, it could alter a secret holding a control
  // character so that it no longer matched.
  return out + "\"" + escapeControls(redactSecrets(decodeToUtf8(body, charset), secrets)) + "\"";
}

// The base class is initialised before the members, so statusMessage reads `statusText`, `body`
// and `charset` while they are still whole; the moves into the members follow. Redaction touches
// the message alone, and `body_` receives the bytes as passed in.
RestClientResponseException::RestClientResponseException(std::string kind, int statusCode,
                                                         std::string statusText, HttpHeaders headers,
                                                         std::string body, std::string charset,
                                                         const std::vector<std::string>& secrets)
    : RestClientException(std::move(kind), statusMessage(statusCode, statusText, body, charset, secrets),
                          nullptr),
      statusCode_(statusCode),
      statusText_(std::move(statusText)),
      headers_(std::move(headers)),
      body_(std::move(body)),
      charset_(std::move(charset)) {}

// Picks the kind from the client table; the message and stored fields come from the shared base
// constructor. The status is not checked against 400 to 499 here, so that choice rests with the
// caller.
HttpClientErrorException::HttpClientErrorException(int statusCode, std::string statusText,
                                                   HttpHeaders headers, std::string body,
                                                   std::string charset,
                                                   const std::vector<std::string>& secrets)
    : RestClientResponseException(kindFor("HttpClientErrorException", clientErrorName(statusCode)),
                                  statusCode, std::move(statusText), std::move(headers),
                                  std::move(body), std::move(charset), secrets) {}

// Same construction with the server table: 503 gives
// "HttpServerErrorException.ServiceUnavailable", 599 the family name alone.
HttpServerErrorException::HttpServerErrorException(int statusCode, std::string statusText,
                                                   HttpHeaders headers, std::string body,
                                                   std::string charset,
                                                   const std::vector<std::string>& secrets)
    : RestClientResponseException(kindFor("HttpServerErrorException", serverErrorName(statusCode)),
                                  statusCode, std::move(statusText), std::move(headers),
                                  std::move(body), std::move(charset), secrets) {}

// The message names the type and content type but quotes nothing from the body, which is why no
// secrets are passed; the body is available through the accessor. `contentType` is copied into the
// message before it is moved into its member.
UnknownContentTypeException::UnknownContentTypeException(const std::string& typeName,
                                                         std::string contentType, int statusCode,
                                                         std::string statusText, HttpHeaders headers,
                                                         std::string body)
    : RestClientException("UnknownContentTypeException",
                          "Could not extract response: no suitable HttpMessageConverter found for "
                          "response type [class " + typeName + "] and content type [" + contentType + "]",
                          nullptr),
      contentType_(std::move(contentType)),
      statusCode_(statusCode),
      statusText_(std::move(statusText)),
      headers_(std::move(headers)),
      body_(std::move(body)) {}

}  // namespace tolva::http
