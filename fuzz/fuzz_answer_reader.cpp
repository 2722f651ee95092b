// The reading of the service's answers: the content type, its character set and the JSON body
// read into a response, and an error status's body decoded for its message. Input: a JSON body,
// or a "Content-Type" value, a NUL byte and a body.
#include <string>

#include "FuzzInput.h"
#include "runtime/http/MediaType.h"
#include "runtime/http/RestClientException.h"
#include "dto/RecordJson.h"

void tolva::fuzz::fuzzOne(std::string_view input) {
  using namespace tolva;
  const auto [head, bodyText] = fuzz::splitAtNul(input);
  const std::string_view body = bodyText;
  const bool typed = input.find('\0') != std::string_view::npos;
  std::optional<http::MediaType> type = http::MediaType::parse(typed ? head : "application/json");
  const std::string charset = type ? type->charset() : std::string();
  if (type) type->toString();

  if (type && type->isJson()) {
    fuzz::expectingFailures([&] {
      std::optional<SanctionsQueryResponse> response = readSanctionsQueryResponse(body, charset);
      // The text form shows every field, the date-time included.
      if (response) response->toString();
    });
  }
  http::statusMessage(500, "Internal Server Error", std::string(body), charset);
}
