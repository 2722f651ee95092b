#pragma once

#include <optional>
#include <string>

#include "dto/SanctionsQueryRequest.h"
#include "dto/SanctionsQueryResponse.h"
#include "runtime/http/RestClient.h"

namespace tolva {

// The screening service client: each query is one POST of the request as JSON to the
// service's "sanctions/query" address, and the JSON answer is read into a response. Every
// failure reaches the caller unchanged; nothing retries.
class TolvaClient {
 public:
  // A client for the built-in service address (and the built-in CA bundle, where the build
  // sets one). Sets the builder's base address and builds the HTTP client once.
  explicit TolvaClient(http::RestClient::Builder restClientBuilder);

  // A client for another base address, such as a loopback test service; the builder's own
  // CA bundle (if any) is used as it stands.
  TolvaClient(http::RestClient::Builder restClientBuilder, std::string baseUrl);

  // Sets the service's API key (the injection step calls this once, at start-up).
  void setApiKey(std::string apiKey);

  // Sends `request` to the service and returns its answer, or nothing when the answer has
  // no content or is the JSON literal null. Raises IllegalStateException, before anything
  // is sent, when no usable API key is set, and a RestClientException when the exchange
  // fails. No failure shows the key or any request header.
  std::optional<SanctionsQueryResponse> sanctionsQuery(const SanctionsQueryRequest& request);

  // The base address the client sends to.
  const std::string& getBaseUrl() const { return baseUrl_; }

 private:
  std::string baseUrl_;
  http::RestClient restClient_;
  std::optional<std::string> apiKey_;
};

}  // namespace tolva
