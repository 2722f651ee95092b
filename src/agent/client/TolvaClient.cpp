/*
 * Sends each screening query as one JSON POST below a base address fixed when the client is made.
 * The one-argument constructor adds the built-in CA, if there is one, and hands over to the
 * two-argument one, which builds the HTTP client. A key has to be set before the first query;
 * sanctionsQuery checks it, writes the request and has the answer read into a response. Nothing
 * here catches an exception.
 */
#include "agent/client/TolvaClient.h"

#include "agent/client/ServiceEndpoint.h"
#include "runtime/failure/Failure.h"
#include "dto/RecordJson.h"

namespace tolva {

namespace {

constexpr const char* kPath = "sanctions/query";
constexpr const char* kContentType = "application/json";
constexpr const char* kAuthorization = "Authorization";
constexpr const char* kApiKeyPrefix = "ApiKey ";
constexpr const char* kResponseType = "tolva.dto.SanctionsQueryResponse";
constexpr const char* kWhereToSetTheKey =
    "set the environment variable TOLVA_API_KEY or the setting tolva.client.apiKey";

http::RestClient buildFor(http::RestClient::Builder& builder, const std::string& baseUrl) {
  builder.baseUrl(baseUrl);
  return builder.build();
}

http::RestClient::Builder withBuiltInCa(http::RestClient::Builder builder) {
  std::string ca = builtInServiceCa();
  if (!ca.empty()) builder.caBundle(std::move(ca));
  return builder;
}

// Checks the key before it goes into a header. The failures never show the key.
void checkApiKey(const std::optional<std::string>& apiKey) {
  if (!apiKey || apiKey->empty()) {
    throw Failure("IllegalStateException", std::string("No API key is set: ") + kWhereToSetTheKey);
  }
  const std::string& key = *apiKey;
  // Matches a key that is one whole placeholder: "${KEY}" is refused, while "${KEY}x" goes on
  // because it does not end in a brace.
  if (key.size() >= 3 && key.compare(0, 2, "${") == 0 && key.back() == '}') {
    throw Failure("IllegalStateException",
                  std::string("The API key is an unresolved placeholder: ") + kWhereToSetTheKey);
  }
  for (char c : key) {
    // Where char is signed, a byte such as 0xC3 would be negative and count as below 0x20; the
    // cast lets it pass.
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      // A line break here would end the header and start another one.
      throw Failure("IllegalStateException", "The API key holds a control character and cannot be sent");
    }
  }
}

}  // namespace

TolvaClient::TolvaClient(http::RestClient::Builder restClientBuilder)
    : TolvaClient(withBuiltInCa(std::move(restClientBuilder)), builtInServiceUrl()) {}

// baseUrl_ is declared before restClient_, so it is initialised first; buildFor must read the
// member, since the parameter has been moved from by then.
TolvaClient::TolvaClient(http::RestClient::Builder restClientBuilder, std::string baseUrl)
    : baseUrl_(std::move(baseUrl)), restClient_(buildFor(restClientBuilder, baseUrl_)) {}

void TolvaClient::setApiKey(std::string apiKey) { apiKey_ = std::move(apiKey); }

std::optional<SanctionsQueryResponse> TolvaClient::sanctionsQuery(const SanctionsQueryRequest& request) {
  // Has to come first: it throws when apiKey_ is empty, which makes the *apiKey_ below valid.
  checkApiKey(apiKey_);
  http::HttpHeaders headers;
  headers.add("Content-Type", kContentType);
  headers.add(kAuthorization, kApiKeyPrefix + *apiKey_);
  std::string body = writeSanctionsQueryRequest(request);

  std::optional<SanctionsQueryResponse> response;
  restClient_.postForJson(kPath, headers, body, kResponseType,
                          [&response](std::string_view answer, std::string_view charset) {
                            response = readSanctionsQueryResponse(answer, charset);
                          });
  return response;
}

}  // namespace tolva
