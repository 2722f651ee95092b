#pragma once

#include <optional>
#include <string_view>

#include "dto/SanctionsQueryResponse.h"
#include "runtime/json/JsonReadFailure.h"

namespace tolva::json {

// Reads an answer body into a new response. `charset` is the content type's charset parameter
// in lower case (empty when there is none). Only the first complete JSON value is read;
// whatever follows it is ignored. Members are matched to fields by exact name at every level,
// other members are skipped whole, the last of repeated members wins, and values of another
// JSON kind are converted where that is safe (numbers and booleans to text, whole-number text
// to numbers, numbers with a fraction cut toward zero, blank or "null" text to an absent
// number). Returns nullopt when the value is the literal null. Throws JsonReadFailure when the
// body is blank, not well-formed, nested deeper than 1000 levels, holds a text over 20000000
// characters, a member name over 50000 or a number over 1000, a value out of its field's
// range, or a value that cannot become its field; no partly read response is ever returned.
std::optional<SanctionsQueryResponse> readSanctionsQueryResponse(std::string_view body,
                                                                 std::string_view charset);

}  // namespace tolva::json
