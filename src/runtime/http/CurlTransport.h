#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/http/HttpHeaders.h"

namespace tolva::http {

// The most body bytes an answer may bring; reading stops there and the call fails. Four
// times the longest text the JSON reader accepts, so that reader's own limits still apply.
constexpr std::size_t kMaxAnswerBodyBytes = std::size_t{64} << 20;

// The largest piece of request body in one chunk.
constexpr std::size_t kRequestChunkSize = 4096;

// What came back for one request: the status line, the header fields and the body, as far
// as they arrived.
struct RawResponse {
  bool statusReceived = false;  // a status line arrived
  int status = 0;
  std::string reasonPhrase;     // empty when the status line has none
  HttpHeaders headers;
  std::string body;             // the decoded (de-chunked) body bytes
  // Set when the answer broke off after the request had gone out (no status line, a broken
  // or too large body): an HttpIoFailure with the transport's description.
  std::exception_ptr failure;
};

// HTTP/1.1 over libcurl with one easy handle for the transport's whole life, so consecutive
// requests to the same host reuse one connection (and TLS session). No proxy, no redirect,
// no time-out of its own; TLS peer and host name are always verified. Each request is put
// on the wire at most once.
class CurlTransport {
 public:
  // `caBundle`: PEM certificates to trust instead of the platform's store; empty for the store.
  explicit CurlTransport(std::string caBundle);
  ~CurlTransport();
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  // POSTs `body` to `url` with `headers` plus the transport's own ("Accept", "Connection",
  // "User-Agent", "Transfer-Encoding: chunked"), the body in chunks of at most
  // kRequestChunkSize bytes. A body of one chunk goes out with the head in one write.
  // Reads the whole answer. Throws ResourceAccessException when the exchange fails before the
  // request has gone out; a failure after that is returned in RawResponse::failure.
  RawResponse post(const std::string& url, const HttpHeaders& headers, std::string_view body);

  struct State;  // the kept handle and the exchange under way

 private:
  std::unique_ptr<State> state_;
};

// The request address as failure messages show it: cut before its first "?".
std::string addressForMessage(const std::string& url);

}  // namespace tolva::http
