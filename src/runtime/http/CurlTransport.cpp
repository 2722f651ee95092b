#include "runtime/http/CurlTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include <poll.h>

#include "runtime/http/RestClientException.h"

namespace tolva::http {

namespace {

// libcurl's words when a connection closed without a byte of answer.
constexpr const char* kEmptyReply = "Empty reply from server";

}  // namespace

// The kept handle, its fixed options, and what one exchange gathers.
struct CurlTransport::State {
  CURL* curl = nullptr;
  std::string caBundle;
  std::string userAgent;
  char errorText[CURL_ERROR_SIZE] = {0};

  // What the handle was last given, so that only what changes is set again.
  std::string url;
  std::vector<std::pair<std::string, std::string>> headerFields;
  curl_slist* headerList = nullptr;
  bool freshConnect = false;

  // The exchange under way.
  std::string_view body;
  std::size_t offset = 0;
  bool bodySent = false;  // the last piece of a body given through readBody was handed over
  bool outOfMemory = false;
  bool tooLarge = false;
  int attempts = 0;
  bool firstAttemptSent = false;  // a refused second attempt: the first one's request went out
  std::string firstFailure;       // and libcurl's account of how the first one ended
  RawResponse response;

  void startExchange(std::string_view requestBody) {
    body = requestBody;
    offset = 0;
    bodySent = outOfMemory = tooLarge = firstAttemptSent = false;
    attempts = 0;
    firstFailure.clear();
    errorText[0] = '\0';
    response = RawResponse();
  }
};

namespace {

using State = CurlTransport::State;

size_t readBody(char* buffer, size_t size, size_t count, void* user) {
  auto* x = static_cast<State*>(user);
  std::size_t n = std::min({size * count, kRequestChunkSize, x->body.size() - x->offset});
  std::memcpy(buffer, x->body.data() + x->offset, n);
  x->offset += n;
  if (n == 0) x->bodySent = true;
  return n;
}

// Whether the exchange's whole request was written: the one write of head and body, or the
// last piece of a longer body.
bool requestWentOut(State& x) {
  if (x.body.size() > kRequestChunkSize) return x.bodySent;
  long written = 0;
  curl_easy_getinfo(x.curl, CURLINFO_REQUEST_SIZE, &written);
  return written > 0;
}

// Runs before each attempt of a transfer. libcurl makes a second attempt on a fresh
// connection when a reused one gave no answer; that would send the request twice.
int beforeAttempt(void* user, char*, char*, int, int) {
  auto* x = static_cast<State*>(user);
  if (++x->attempts == 1) return CURL_PREREQFUNC_OK;
  x->firstAttemptSent = requestWentOut(*x);
  x->firstFailure = x->errorText;
  return CURL_PREREQFUNC_ABORT;
}

size_t writeBody(char* data, size_t size, size_t count, void* user) {
  auto* x = static_cast<State*>(user);
  if (size * count > kMaxAnswerBodyBytes - x->response.body.size()) {
    x->tooLarge = true;
    return 0;  // ends the transfer before the body outgrows the limit
  }
  try {
    x->response.body.append(data, size * count);
  } catch (const std::bad_alloc&) {
    x->outOfMemory = true;
    return 0;  // ends the transfer; the caller raises the exhaustion
  }
  return size * count;
}

std::string_view withoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

// "HTTP/1.1 200 OK": the code and the reason phrase (possibly empty).
bool parseStatusLine(std::string_view line, int& status, std::string& reason) {
  if (line.substr(0, 5) != "HTTP/") return false;
  std::size_t sp = line.find(' ');
  if (sp == std::string_view::npos || sp + 4 > line.size()) return false;
  std::string_view code = line.substr(sp + 1, 3);
  if (!std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  status = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
  std::string_view rest = line.substr(sp + 4);
  if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  reason = std::string(rest);
  return true;
}

size_t readHeader(char* data, size_t size, size_t count, void* user) {
  auto* x = static_cast<State*>(user);
  std::string_view line = withoutLineEnd(std::string_view(data, size * count));
  RawResponse& r = x->response;
  int status = 0;
  std::string reason;
  if (parseStatusLine(line, status, reason)) {
    // A new status line starts a new answer (after an interim 1xx one).
    r.statusReceived = true;
    r.status = status;
    r.reasonPhrase = std::move(reason);
    r.headers = HttpHeaders();
  } else if (!line.empty() && (line.front() == ' ' || line.front() == '\t') && !r.headers.empty()) {
    r.headers.extendLast(trimBlanks(line));  // a folded line continues the previous field
  } else if (std::size_t colon = line.find(':'); colon != std::string_view::npos) {
    r.headers.add(std::string(line.substr(0, colon)), std::string(trimBlanks(line.substr(colon + 1))));
  }
  return size * count;
}

// The kind of I/O failure a libcurl result stands for, named as the platform names them.
const char* ioFailureKind(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "UnknownHostException";
    case CURLE_COULDNT_CONNECT:
      return "ConnectException";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return "SSLHandshakeException";
    default:
      return "IOException";
  }
}

// Results that mean the request went out and the answer did not come (or broke off).
bool failedAfterSending(CURLcode code) {
  switch (code) {
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:  // an answer that is no HTTP/1.x one
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_WRITE_ERROR:
      return true;
    default:
      return false;
  }
}

std::string userAgent() {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  return std::string("libcurl/") + (info && info->version ? info->version : LIBCURL_VERSION);
}

// A poll of the kept connection before it is written to. On an idle HTTP/1.1 connection
// nothing may arrive: readable data (a TLS close_notify), a hang-up or an error mean the
// service has closed it. libcurl would write the request there and only then find out.
bool keptConnectionIsDead(CURL* c) {
  curl_socket_t socket = CURL_SOCKET_BAD;
  if (curl_easy_getinfo(c, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK || socket == CURL_SOCKET_BAD) {
    return false;  // none kept: the call connects anew anyway
  }
  pollfd kept{socket, POLLIN | POLLRDHUP, 0};
  return ::poll(&kept, 1, 0) != 0;
}

}  // namespace

std::string addressForMessage(const std::string& url) { return url.substr(0, url.find('?')); }

namespace {

// Makes the kept handle and sets the options that stay the same for every request.
void openHandle(State& s) {
  static std::once_flag globalInit;
  std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  s.curl = curl_easy_init();
  if (!s.curl) throw std::bad_alloc();
  s.userAgent = userAgent();

  CURL* c = s.curl;
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  curl_easy_setopt(c, CURLOPT_READFUNCTION, &readBody);
  curl_easy_setopt(c, CURLOPT_READDATA, &s);
  curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, &beforeAttempt);
  curl_easy_setopt(c, CURLOPT_PREREQDATA, &s);
  curl_easy_setopt(c, CURLOPT_USERAGENT, s.userAgent.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &writeBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &s);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &readHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &s);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, s.errorText);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_PROXY, "");  // proxy variables of the environment do not apply
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // One kept connection: a replaced one is closed as soon as its successor is kept.
  curl_easy_setopt(c, CURLOPT_MAXCONNECTS, 1L);
  // libcurl cannot switch its connect time-out off; this is its largest value (24 days).
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(INT_MAX / 1000));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!s.caBundle.empty()) {
    curl_blob blob{s.caBundle.data(), s.caBundle.size(), CURL_BLOB_NOCOPY};
    curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);  // that bundle alone, not the store besides
  }
}

}  // namespace

// The handle is made at the first request, so a run that sends none never loads libcurl.
CurlTransport::CurlTransport(std::string caBundle) : state_(std::make_unique<State>()) {
  state_->caBundle = std::move(caBundle);
}

CurlTransport::~CurlTransport() {
  if (state_->curl) curl_easy_cleanup(state_->curl);
  if (state_->headerList) curl_slist_free_all(state_->headerList);
}

RawResponse CurlTransport::post(const std::string& url, const HttpHeaders& headers,
                                std::string_view body) {
  State& s = *state_;
  if (!s.curl) openHandle(s);
  CURL* c = s.curl;
  if (url != s.url) {
    s.url = url;
    curl_easy_setopt(c, CURLOPT_URL, s.url.c_str());
  }
  if (s.headerList == nullptr || headers.fields() != s.headerFields) {
    curl_slist* list = nullptr;
    auto add = [&list](const std::string& line) {
      curl_slist* next = curl_slist_append(list, line.c_str());
      if (!next) {
        curl_slist_free_all(list);
        throw std::bad_alloc();
      }
      list = next;
    };
    for (const auto& [name, value] : headers.fields()) add(name + ": " + value);
    add("Accept: */*");
    add("Connection: keep-alive");
    add("Transfer-Encoding: chunked");
    add("Expect:");  // no "100-continue" round trip
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);
    curl_slist_free_all(s.headerList);
    s.headerList = list;
    s.headerFields = headers.fields();
  }
  if (body.size() <= kRequestChunkSize) {
    // libcurl puts the head, the one chunk and the closing chunk into one buffer and one write.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.empty() ? "" : body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  } else {
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, nullptr);  // read through readBody, chunk by chunk
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
  }
  bool fresh = keptConnectionIsDead(c);
  if (fresh != s.freshConnect) {
    s.freshConnect = fresh;
    curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, fresh ? 1L : 0L);
  }
  s.startExchange(body);

  CURLcode code = curl_easy_perform(c);
  if (code == CURLE_OK) return std::move(s.response);
  if (code == CURLE_OUT_OF_MEMORY || s.outOfMemory) throw std::bad_alloc();

  std::string description = s.errorText[0] ? std::string(s.errorText) : curl_easy_strerror(code);
  bool sent = failedAfterSending(code) && requestWentOut(s);
  if (s.attempts > 1 || code == CURLE_SEND_FAIL_REWIND) {
    // A second attempt was refused (or could not rewind): the first attempt's outcome counts.
    sent = s.attempts > 1 ? s.firstAttemptSent : s.bodySent;
    code = sent ? CURLE_GOT_NOTHING : CURLE_SEND_ERROR;
    std::string first = s.attempts > 1 ? s.firstFailure : description;
    if (first.empty() || (s.attempts == 1 && first == "necessary data rewind wasn't possible")) {
      first = sent ? kEmptyReply : curl_easy_strerror(code);
    }
    description = first;
  }
  if (s.tooLarge) {
    description = "Answer too large: more than " + std::to_string(kMaxAnswerBodyBytes) + " body bytes";
  }
  auto failure = std::make_exception_ptr(HttpIoFailure(ioFailureKind(code), description));
  if (s.response.statusReceived || sent) {
    s.response.failure = failure;
    return std::move(s.response);
  }
  throw ResourceAccessException(
      "I/O error on POST request for \"" + addressForMessage(url) + "\": " + description, failure);
}

}  // namespace tolva::http
