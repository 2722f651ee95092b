#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/http/HttpHeaders.h"

namespace tolva::http {

class CurlTransport;

// An HTTP client bound to one base address. It sends a request with a body and reads the
// answer by fixed rules: error statuses (400 to 599) raise HttpClientErrorException or
// HttpServerErrorException; answers without content give nothing; JSON content types are
// handed to the caller's reader; any other content type raises UnknownContentTypeException.
// Every failure is a RestClientException. One connection is kept for the client's life.
class RestClient {
 public:
  // Collects the settings a client is built with.
  class Builder {
   public:
    // The address every request's path is appended to, e.g. "https://host".
    Builder& baseUrl(std::string url);
    // PEM certificates (the text, not a path) to trust instead of the platform's trust store.
    Builder& caBundle(std::string pem);
    const std::string& baseUrl() const { return baseUrl_; }
    const std::string& caBundle() const { return caBundle_; }
    // A new client with these settings.
    RestClient build() const;

   private:
    std::string baseUrl_;
    std::string caBundle_;
  };

  // Reads a JSON body in the character set its content type names (lower case; empty when
  // none). Failures it raises (tolva::Failure) are wrapped as the cause of a
  // RestClientException.
  using JsonReader = std::function<void(std::string_view body, std::string_view charset)>;

  RestClient(RestClient&&) noexcept;
  RestClient& operator=(RestClient&&) noexcept;
  ~RestClient();

  // POSTs `body` to the base address + "/" + `path` with `headers` and reads the answer.
  // Returns false when the answer has no content (status 1xx, 204 or 304, "Content-Length"
  // 0, an empty body); otherwise hands the JSON body to `read` and returns true.
  // `typeName` is the qualified name of what `read` makes, for failure messages.
  bool postForJson(std::string_view path, const HttpHeaders& headers, std::string_view body,
                   const std::string& typeName, const JsonReader& read);

  // The base address the client is bound to.
  const std::string& baseUrl() const { return baseUrl_; }

 private:
  RestClient(std::string baseUrl, std::unique_ptr<CurlTransport> transport);

  std::string baseUrl_;
  std::unique_ptr<CurlTransport> transport_;
};

}  // namespace tolva::http
