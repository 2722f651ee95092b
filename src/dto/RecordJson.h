#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dto/SanctionsQueryRequest.h"
#include "dto/SanctionsQueryResponse.h"

namespace tolva {

// The request's JSON body: {"searchParam":...,"searchValue":...}, an absent field as null,
// nothing between the tokens.
std::string writeSanctionsQueryRequest(const SanctionsQueryRequest& request);

// Reads an answer body into a new response: each member whose name is a field's name, exactly,
// sets that field, at every level (the request, the export, every hit); JSON null leaves a
// field absent (the hit count 0). `charset` is the content type's charset parameter in lower
// case (empty when there is none). Returns nullopt when the body is the literal null; throws
// json::JsonReadFailure as json::readJson does, and no partly read response is returned then.
std::optional<SanctionsQueryResponse> readSanctionsQueryResponse(std::string_view body,
                                                                 std::string_view charset);

}  // namespace tolva
