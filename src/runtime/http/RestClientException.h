#pragma once

#include <exception>
#include <string>
#include <vector>

#include "runtime/failure/Failure.h"
#include "runtime/http/HttpHeaders.h"

namespace tolva::http {

// Any failure of an exchange through RestClient.
class RestClientException : public Failure {
 public:
  explicit RestClientException(std::string message, std::exception_ptr cause = nullptr)
      : RestClientException("RestClientException", std::move(message), std::move(cause)) {}

 protected:
  RestClientException(std::string kind, std::string message, std::exception_ptr cause)
      : Failure(std::move(kind), std::move(message), std::move(cause)) {}
};

// The exchange failed before the request had gone out: the host did not resolve, the
// connection was refused, the TLS handshake failed, or sending broke off.
class ResourceAccessException : public RestClientException {
 public:
  ResourceAccessException(std::string message, std::exception_ptr cause)
      : RestClientException("ResourceAccessException", std::move(message), std::move(cause)) {}
};

// The transport's own account of an I/O failure: the cause of the failures above.
class HttpIoFailure : public Failure {
 public:
  HttpIoFailure(std::string kind, std::string description)
      : Failure(std::move(kind), std::move(description)) {}
};

// An answer whose status is an error (400 to 599). Carries what the answer held.
class RestClientResponseException : public RestClientException {
 public:
  int statusCode() const { return statusCode_; }
  const std::string& statusText() const { return statusText_; }
  const HttpHeaders& responseHeaders() const { return headers_; }
  // The body's bytes as received; empty when there was none or it could not be read.
  const std::string& responseBody() const { return body_; }
  // The character set the answer's content type names, in lower case; empty when none.
  const std::string& charset() const { return charset_; }

 protected:
  RestClientResponseException(std::string kind, int statusCode, std::string statusText,
                              HttpHeaders headers, std::string body, std::string charset,
                              const std::vector<std::string>& secrets);

 private:
  int statusCode_;
  std::string statusText_;
  HttpHeaders headers_;
  std::string body_;
  std::string charset_;
};

// Status 400 to 499; the kind names the status where it has a name, e.g.
// "HttpClientErrorException.Unauthorized" for 401.
class HttpClientErrorException : public RestClientResponseException {
 public:
  // `secrets` (such as the request's credentials) never show in the message, even where
  // the body repeats them.
  HttpClientErrorException(int statusCode, std::string statusText, HttpHeaders headers,
                           std::string body, std::string charset,
                           const std::vector<std::string>& secrets = {});
};

// Status 500 to 599; the kind names the status where it has a name, e.g.
// "HttpServerErrorException.InternalServerError" for 500.
class HttpServerErrorException : public RestClientResponseException {
 public:
  // `secrets` (such as the request's credentials) never show in the message, even where
  // the body repeats them.
  HttpServerErrorException(int statusCode, std::string statusText, HttpHeaders headers,
                           std::string body, std::string charset,
                           const std::vector<std::string>& secrets = {});
};

// An answer with content whose content type no reader here handles.
class UnknownContentTypeException : public RestClientException {
 public:
  UnknownContentTypeException(const std::string& typeName, std::string contentType, int statusCode,
                              std::string statusText, HttpHeaders headers, std::string body);

  const std::string& contentType() const { return contentType_; }
  int statusCode() const { return statusCode_; }
  const std::string& statusText() const { return statusText_; }
  const HttpHeaders& responseHeaders() const { return headers_; }
  const std::string& responseBody() const { return body_; }

 private:
  std::string contentType_;
  int statusCode_;
  std::string statusText_;
  HttpHeaders headers_;
  std::string body_;
};

// The message of an error status: code, space, status text, ": ", then "[no body]" or the
// body decoded in `charset` (UTF-8 when empty) between double quotation marks, with line
// feeds and carriage returns as "<EOL>" and other control characters as "?", and each of
// `secrets` that the body holds as "[redacted]".
std::string statusMessage(int statusCode, const std::string& statusText, const std::string& body,
                          const std::string& charset, const std::vector<std::string>& secrets = {});

// The text with every occurrence of each non-empty secret replaced by "[redacted]".
std::string redactSecrets(std::string text, const std::vector<std::string>& secrets);

}  // namespace tolva::http
