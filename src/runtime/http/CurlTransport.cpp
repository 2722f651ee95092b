#include "runtime/http/CurlTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>

#include "runtime/http/RestClientException.h"

namespace tolva::http {

namespace {

// The largest piece of body handed to libcurl at once; each piece becomes one chunk.
constexpr std::size_t kChunkSize = 4096;

struct Exchange {
  std::string_view body;
  std::size_t offset = 0;
  bool bodySent = false;  // the last piece of the body was handed over
  bool outOfMemory = false;
  RawResponse response;
};

size_t readBody(char* buffer, size_t size, size_t count, void* user) {
  auto* x = static_cast<Exchange*>(user);
  std::size_t n = std::min({size * count, kChunkSize, x->body.size() - x->offset});
  std::memcpy(buffer, x->body.data() + x->offset, n);
  x->offset += n;
  if (n == 0) x->bodySent = true;
  return n;
}

// libcurl rewinds when it sends the request again on a fresh connection, after finding a
// kept connection closed by the peer.
int seekBody(void* user, curl_off_t offset, int origin) {
  auto* x = static_cast<Exchange*>(user);
  if (origin != SEEK_SET || offset < 0 || static_cast<std::size_t>(offset) > x->body.size()) {
    return CURL_SEEKFUNC_CANTSEEK;
  }
  x->offset = static_cast<std::size_t>(offset);
  x->bodySent = false;
  return CURL_SEEKFUNC_OK;
}

size_t writeBody(char* data, size_t size, size_t count, void* user) {
  auto* x = static_cast<Exchange*>(user);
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
  auto* x = static_cast<Exchange*>(user);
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

struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  void add(const std::string& line) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (!next) throw std::bad_alloc();
    list = next;
  }
};

}  // namespace

std::string addressForMessage(const std::string& url) { return url.substr(0, url.find('?')); }

// The handle is made at the first request, so a run that sends none never loads libcurl.
CurlTransport::CurlTransport(std::string caFile) : curl_(nullptr), caFile_(std::move(caFile)) {}

CurlTransport::~CurlTransport() {
  if (curl_) curl_easy_cleanup(curl_);
}

RawResponse CurlTransport::post(const std::string& url, const HttpHeaders& headers,
                                std::string_view body) {
  if (!curl_) {
    static std::once_flag globalInit;
    std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    curl_ = curl_easy_init();
    if (!curl_) throw std::bad_alloc();
  }
  Exchange x;
  x.body = body;
  char errorText[CURL_ERROR_SIZE] = {0};

  HeaderList list;
  for (const auto& [name, value] : headers.fields()) list.add(name + ": " + value);
  list.add("Accept: */*");
  list.add("Connection: keep-alive");
  list.add("Transfer-Encoding: chunked");
  list.add("Expect:");  // no "100-continue" round trip

  CURL* c = curl_;
  // Options are set afresh for every request on the kept handle; the connection cache stays.
  curl_easy_reset(c);
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  curl_easy_setopt(c, CURLOPT_READFUNCTION, &readBody);
  curl_easy_setopt(c, CURLOPT_READDATA, &x);
  curl_easy_setopt(c, CURLOPT_SEEKFUNCTION, &seekBody);
  curl_easy_setopt(c, CURLOPT_SEEKDATA, &x);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.list);
  curl_easy_setopt(c, CURLOPT_USERAGENT, userAgent().c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &writeBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &x);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &readHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &x);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_PROXY, "");  // proxy variables of the environment do not apply
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // libcurl cannot switch its connect time-out off; this is its largest value (24 days).
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(INT_MAX / 1000));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile_.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile_.c_str());

  CURLcode code = curl_easy_perform(c);
  // The handle keeps no pointer into this call's data beyond it.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
  if (code == CURLE_OK) return std::move(x.response);
  if (code == CURLE_OUT_OF_MEMORY || x.outOfMemory) throw std::bad_alloc();

  std::string description = errorText[0] ? std::string(errorText) : curl_easy_strerror(code);
  auto failure = std::make_exception_ptr(HttpIoFailure(ioFailureKind(code), description));
  if (x.response.statusReceived || (x.bodySent && failedAfterSending(code))) {
    x.response.failure = failure;
    return std::move(x.response);
  }
  throw ResourceAccessException(
      "I/O error on POST request for \"" + addressForMessage(url) + "\": " + description, failure);
}

}  // namespace tolva::http
