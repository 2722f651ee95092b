#include "runtime/http/RestClient.h"

#include "runtime/http/CurlTransport.h"
#include "runtime/http/MediaType.h"
#include "runtime/http/RestClientException.h"

namespace tolva::http {

namespace {

bool hasNoContent(const RawResponse& r) {
  if (r.status >= 100 && r.status < 200) return true;
  if (r.status == 204 || r.status == 304) return true;
  std::optional<std::string> length = r.headers.first("Content-Length");
  return length && trimBlanks(*length) == "0";
}

// The answer's content type as messages show it, and the character set it names.
struct ContentType {
  std::string text;
  std::string charset;
  bool json = false;
};

ContentType contentTypeOf(const RawResponse& r) {
  std::optional<std::string> header = r.headers.first("Content-Type");
  // An empty value names no content type, as if the header were missing.
  if (!header || trimBlanks(*header).empty()) return {MediaType::octetStream().toString(), "", false};
  std::optional<MediaType> type = MediaType::parse(*header);
  // A value that is no media type cannot name JSON; it is shown as it came.
  if (!type) return {toLowerAscii(trimBlanks(*header)), "", false};
  return {type->toString(), type->charset(), type->isJson()};
}

// The credentials of the request: the "Authorization" values, whole and without their scheme
// word. Failure messages never show them, even where the answer repeats them.
std::vector<std::string> secretsOf(const HttpHeaders& headers) {
  std::vector<std::string> secrets;
  for (const auto& [name, value] : headers.fields()) {
    if (!equalsIgnoreCase(name, "Authorization")) continue;
    secrets.push_back(value);
    if (std::size_t space = value.find(' '); space != std::string::npos) {
      secrets.emplace_back(trimBlanks(std::string_view(value).substr(space + 1)));
    }
  }
  return secrets;
}

// The reader's failure as the cause, with any credential it quotes from the body redacted.
std::exception_ptr redactedCause(const Failure& failure, const std::vector<std::string>& secrets) {
  std::exception_ptr original = std::current_exception();
  if (!failure.message()) return original;
  std::string message = redactSecrets(*failure.message(), secrets);
  if (message == *failure.message()) return original;
  return std::make_exception_ptr(Failure(failure.kind(), std::move(message), failure.cause()));
}

std::string extractionMessage(const std::string& typeName, const std::string& contentType) {
  return "Error while extracting response for type [" + typeName + "] and content type [" +
         contentType + "]";
}

}  // namespace

RestClient::Builder& RestClient::Builder::baseUrl(std::string url) {
  baseUrl_ = std::move(url);
  return *this;
}

RestClient::Builder& RestClient::Builder::caBundle(std::string pem) {
  caBundle_ = std::move(pem);
  return *this;
}

RestClient RestClient::Builder::build() const {
  return RestClient(baseUrl_, std::make_unique<CurlTransport>(caBundle_));
}

RestClient::RestClient(std::string baseUrl, std::unique_ptr<CurlTransport> transport)
    : baseUrl_(std::move(baseUrl)), transport_(std::move(transport)) {}

RestClient::RestClient(RestClient&&) noexcept = default;
RestClient& RestClient::operator=(RestClient&&) noexcept = default;
RestClient::~RestClient() = default;

bool RestClient::postForJson(std::string_view path, const HttpHeaders& headers,
                             std::string_view body, const std::string& typeName,
                             const JsonReader& read) {
  std::string url = baseUrl_ + "/" + std::string(path);
  RawResponse r = transport_->post(url, headers, body);
  ContentType contentType = contentTypeOf(r);
  std::vector<std::string> secrets = secretsOf(headers);
  // The service's words, as failure messages quote them: never with the key.
  const std::string reasonPhrase = redactSecrets(r.reasonPhrase, secrets);
  const std::string shownType = redactSecrets(contentType.text, secrets);

  if (r.statusReceived) {
    // A body that broke off cannot be read: the status failure then shows "[no body]".
    std::string errorBody = r.failure ? std::string() : r.body;
    if (r.status >= 400 && r.status <= 499) {
      throw HttpClientErrorException(r.status, reasonPhrase, r.headers, std::move(errorBody),
                                     contentType.charset, secrets);
    }
    if (r.status >= 500 && r.status <= 599) {
      throw HttpServerErrorException(r.status, reasonPhrase, r.headers, std::move(errorBody),
                                     contentType.charset, secrets);
    }
    if (hasNoContent(r)) return false;
  }
  if (r.failure) throw RestClientException(extractionMessage(typeName, shownType), r.failure);
  if (r.body.empty()) return false;
  if (!contentType.json) {
    throw UnknownContentTypeException(typeName, shownType, r.status, reasonPhrase,
                                      r.headers, r.body);
  }
  try {
    read(r.body, contentType.charset);
  } catch (const Failure& failure) {
    throw RestClientException(extractionMessage(typeName, shownType), redactedCause(failure, secrets));
  }
  return true;
}

}  // namespace tolva::http
