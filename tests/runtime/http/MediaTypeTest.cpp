/*
 * Checks the parsing of Content-Type headers through a table: each row gives a header, its normal
 * form, whether it counts as JSON, and its charset. A separate test covers the type used when an
 * answer names none.
 */
#include "runtime/http/MediaType.h"

#include <gtest/gtest.h>

namespace tolva::http {
namespace {

struct MediaTypeCase {
  const char* header;
  const char* shown;  // nullptr: not a media type
  bool json;
  // Expected in lower case and without quotes, while the shown form keeps the parameter as it was
  // written.
  const char* charset;
};

class MediaTypeTableTest : public ::testing::TestWithParam<MediaTypeCase> {};

TEST_P(MediaTypeTableTest, ParsesShowsAndClassifies) {
  const MediaTypeCase& c = GetParam();
  std::optional<MediaType> type = MediaType::parse(c.header);
  // A null pointer says the header must be refused, so the remaining fields of the row are not
  // looked at.
  if (!c.shown) {
    EXPECT_FALSE(type.has_value()) << c.header;
    return;
  }
  ASSERT_TRUE(type.has_value()) << c.header;
  EXPECT_EQ(type->toString(), c.shown);
  EXPECT_EQ(type->isJson(), c.json);
  EXPECT_EQ(type->charset(), c.charset);
}

// "application/vnd.tolva.v1+JSON ; q=1" shows what is normalised: the type is lower-cased and the
// blanks around the semicolon go. "application/+json" parses but is not JSON, since nothing stands
// before the suffix.
INSTANTIATE_TEST_SUITE_P(
    Headers, MediaTypeTableTest,
    ::testing::Values(
        MediaTypeCase{"application/json", "application/json", true, ""},
        MediaTypeCase{"Application/JSON", "application/json", true, ""},
        MediaTypeCase{"application/json; charset=UTF-8", "application/json;charset=UTF-8", true, "utf-8"},
        MediaTypeCase{"application/json;charset=\"utf-16\"", "application/json;charset=\"utf-16\"", true, "utf-16"},
        MediaTypeCase{"application/problem+json", "application/problem+json", true, ""},
        MediaTypeCase{"application/vnd.tolva.v1+JSON ; q=1", "application/vnd.tolva.v1+json;q=1", true, ""},
        MediaTypeCase{"application/+json", "application/+json", false, ""},
        MediaTypeCase{"application/jsonx", "application/jsonx", false, ""},
        MediaTypeCase{"text/json", "text/json", false, ""},
        MediaTypeCase{"text/plain;Charset=ISO-8859-1", "text/plain;Charset=ISO-8859-1", false, "iso-8859-1"},
        MediaTypeCase{"TEXT/HTML;", "text/html", false, ""},
        MediaTypeCase{"json", nullptr, false, ""},
        MediaTypeCase{"application/", nullptr, false, ""},
        MediaTypeCase{"/json", nullptr, false, ""},
        MediaTypeCase{"application/json; charset", nullptr, false, ""},
        MediaTypeCase{"", nullptr, false, ""}));

TEST(MediaTypeTest, AnAnswerWithoutContentTypeIsAnOctetStream) {
  EXPECT_EQ(MediaType::octetStream().toString(), "application/octet-stream");
  EXPECT_FALSE(MediaType::octetStream().isJson());
}

}  // namespace
}  // namespace tolva::http
