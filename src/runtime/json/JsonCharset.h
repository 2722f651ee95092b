#pragma once

#include <string>
#include <string_view>

namespace tolva::json {

// The body as UTF-8 text, a leading byte-order mark removed. When `charset` (lower case) is
// empty or names UTF-8, UTF-16 or UTF-32, the encoding is recognised from the first bytes
// (with or without a byte-order mark); any other charset is decoded as named, ill-formed
// bytes becoming U+FFFD. Throws JsonReadFailure for an unknown charset and for a UTF-32 body
// that holds no valid characters where it should.
std::string decodeJsonText(std::string_view body, std::string_view charset);

}  // namespace tolva::json
