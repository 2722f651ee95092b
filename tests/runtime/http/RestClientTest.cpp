/*
 * Drives RestClient over loopback sockets, plain and with TLS, mostly against a scripted
 * TestServer, and checks both the bytes sent and what the caller gets: JSON handed to a reader, no
 * content, or a typed failure. Replies are queued before the call that consumes them; the captured
 * requests and the count of accepted connections are examined afterwards. That count tells reuse
 * from reconnecting, and the number of requests shows whether one was repeated. Failures are
 * mostly compared as text from describeFailure, which includes their causes.
 */
#include "runtime/http/RestClient.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "runtime/http/CurlTransport.h"
#include "runtime/http/RestClientException.h"
#include "support/TestServer.h"

namespace tolva::http {
namespace {

using test::CapturedRequest;
using test::jsonReply;
using test::parseRequest;
using test::rawReply;
using test::TestServer;

// Handed to postForJson with each call and quoted in brackets by the extraction messages, which
// the expectations below spell out in full; the two must change together.
const std::string kType = "tolva.dto.SanctionsQueryResponse";

// What the reader was handed, or why nothing was.
struct Outcome {
  // The return value of postForJson, while body and charset are filled by the recorder during the
  // call. An answer without content leaves all three at their defaults.
  bool content = false;
  std::string body;
  std::string charset;
};

// Reads nothing: records what it is handed. A body "FAIL" makes it fail as a reader does.
RestClient::JsonReader recorder(Outcome& outcome) {
  // The outcome is captured by reference, so it must outlive the call the reader is given to. Both
  // views are copied into strings, so the checks do not depend on how long the client keeps its
  // buffers.
  return [&outcome](std::string_view body, std::string_view charset) {
    // Thrown before anything is recorded, and not as a RestClientException: the client has to wrap
    // it, and the tests look for it as the cause.
    if (body == "FAIL") throw Failure("HttpMessageNotReadableException", std::string("JSON parse error: bad"));
    outcome.body = std::string(body);
    outcome.charset = std::string(charset);
  };
}

// The redaction tests search failure texts for the Authorization value given here, and the header
// order test expects these two in this sequence.
HttpHeaders requestHeaders() {
  return {{"Content-Type", "application/json"}, {"Authorization", "ApiKey secret-key-123"}};
}

// A loopback port on which nothing listens.
int closedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0 from the zero initialisation, so bind lets the kernel pick a free one and
  // getsockname reads it back. Without a listen call, a connection to that port is refused.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// GoogleTest builds a new fixture for each test, so the queue, the captured requests and the
// connection count start afresh. Clients live in the test body and are destroyed before the
// server.
class RestClientTest : public ::testing::Test {
 protected:
  RestClient client() { return RestClient::Builder().baseUrl(server.baseUrl()).build(); }

  // One call; the outcome, or the failure it raised.
  Outcome call(RestClient& c, const std::string& body = R"({"searchParam":"p","searchValue":"v"})") {
    Outcome outcome;
    // The reader writes into the outcome before the result is assigned. When the call throws, the
    // exception passes straight to the test and the outcome is dropped.
    outcome.content = c.postForJson("sanctions/query", requestHeaders(), body, kType, recorder(outcome));
    return outcome;
  }

  TestServer server;
};

TEST_F(RestClientTest, SendsExactlyTheRequestHeadersAndAChunkedBody) {
  server.enqueue(jsonReply(R"({"hitCount":2})"));
  RestClient c = client();
  const std::string body = R"({"searchParam":"wholename","searchValue":"Jane Doe"})";
  call(c, body);

  ASSERT_EQ(server.requests().size(), 1u);
  CapturedRequest req = parseRequest(server.requests()[0]);
  EXPECT_EQ(req.requestLine, "POST /sanctions/query HTTP/1.1");
  // A multiset keeps repeats, so a header sent twice fails the comparison just as a missing or an
  // extra one does.
  std::multiset<std::string> names;
  for (const auto& [name, value] : req.headers) names.insert(name);
  EXPECT_EQ(names, (std::multiset<std::string>{"Host", "User-Agent", "Accept", "Connection",
                                                "Transfer-Encoding", "Content-Type", "Authorization"}));
  EXPECT_EQ(req.header("Host"), "127.0.0.1:" + std::to_string(server.port()));
  EXPECT_EQ(req.header("Authorization"), "ApiKey secret-key-123");
  EXPECT_EQ(req.header("Content-Type"), "application/json");
  EXPECT_EQ(req.header("Accept"), "*/*");
  EXPECT_EQ(req.header("Connection"), "keep-alive");
  EXPECT_EQ(req.header("Transfer-Encoding"), "chunked");
  EXPECT_FALSE(req.header("User-Agent").empty());
  // The body length is given by the chunks, so no Content-Length may go with them. An Expect
  // header would make the client wait for an interim answer before sending the body.
  EXPECT_EQ(req.count("Content-Length"), 0u);
  EXPECT_EQ(req.count("Expect"), 0u);
  EXPECT_TRUE(req.chunked);
  EXPECT_EQ(req.body, body);
}

TEST_F(RestClientTest, SendsALargeBodyInChunksOfAtMost4096Bytes) {
  server.enqueue(jsonReply("{}"));
  RestClient c = client();
  // The JSON around the 10000 letters adds 36 bytes, 10036 in all. Two chunks of 4096 carry 8192
  // of them, so at least a third is needed for the remaining 1844.
  std::string body = R"({"searchParam":"p","searchValue":")" + std::string(10000, 'x') + R"("})";
  call(c, body);

  // at() throws when no request arrived, which fails the test cleanly instead of reading past the
  // end of the vector.
  CapturedRequest req = parseRequest(server.requests().at(0));
  EXPECT_EQ(req.body, body);
  ASSERT_GE(req.chunkSizes.size(), 3u);
  for (std::size_t size : req.chunkSizes) EXPECT_LE(size, 4096u);
  EXPECT_EQ(req.count("Content-Length"), 0u);
}

TEST_F(RestClientTest, ReusesOneConnectionForConsecutiveCalls) {
  // The numbers 0, 1 and 2 make the answers distinguishable, so an answer matched with the wrong
  // call would show.
  for (int i = 0; i < 3; ++i) server.enqueue(jsonReply(R"({"hitCount":)" + std::to_string(i) + "}"));
  RestClient c = client();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(call(c).body, R"({"hitCount":)" + std::to_string(i) + "}");
  EXPECT_EQ(server.requests().size(), 3u);
  EXPECT_EQ(server.acceptedConnections(), 1);
}

TEST_F(RestClientTest, DrainsFailedAnswersSoTheConnectionIsReused) {
  // Three ways to fail after a body was sent: an error status, a content type that is not read,
  // and a reader that throws. Body bytes left on the connection would be taken for the start of
  // the next answer, so the client has to read to the end before it can reuse it.
  server.enqueue(rawReply(500, "Internal Server Error", {{"Content-Length", "5"}}, "oops\n"));
  server.enqueue(rawReply(200, "OK", {{"Content-Type", "text/plain"}, {"Transfer-Encoding", "chunked"}},
                          "5\r\nhello\r\n0\r\n\r\n"));
  server.enqueue(jsonReply("FAIL"));
  server.enqueue(jsonReply("{}"));
  RestClient c = client();
  EXPECT_THROW(call(c), HttpServerErrorException);
  EXPECT_THROW(call(c), UnknownContentTypeException);
  EXPECT_THROW(call(c), RestClientException);
  // The last call succeeds on the same connection, which shows that nothing of the three failed
  // answers was left behind.
  EXPECT_EQ(call(c).body, "{}");
  EXPECT_EQ(server.acceptedConnections(), 1);
}

TEST_F(RestClientTest, OpensANewConnectionWhenTheServiceClosedTheLastOne) {
  // The server closes after this answer, so the second reply can be delivered only if the client
  // connects again.
  server.enqueue(jsonReply("{}"), /*close=*/true);
  server.enqueue(jsonReply(R"({"hitCount":1})"));
  RestClient c = client();
  EXPECT_EQ(call(c).body, "{}");
  EXPECT_EQ(call(c).body, R"({"hitCount":1})");
  EXPECT_EQ(server.acceptedConnections(), 2);
}

// One answer and what the client makes of it.
struct AnswerCase {
  // Also becomes the test's name through the generator at the end of the table, so it must be
  // unique and made of characters GoogleTest accepts in a name.
  const char* name;
  std::string reply;
  // Either the JSON handed to the reader with its charset, or no content, or a failure.
  enum Result { kRead, kNoContent, kFailure } result;
  // The defaults let rows without content stop after the result. Failure rows must pass empty
  // strings for body and charset, because aggregate initialisation goes by position.
  const char* body = "";      // kRead: what the reader got
  const char* charset = "";   // kRead: the charset it got
  const char* kind = "";      // kFailure
  const char* message = "";   // kFailure
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// the type. Without it, a failing case would be printed as raw bytes of the struct.
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

// RestClientTest already derives from testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class AnswerTableTest : public RestClientTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerTableTest, ReadsTheAnswer) {
  const AnswerCase& c = GetParam();
  server.enqueue(c.reply);
  RestClient rc = client();
  try {
    Outcome outcome = call(rc);
    // Reached when no exception was raised. A row that expects a failure stops here, before its
    // empty body and charset could be compared.
    ASSERT_NE(c.result, AnswerCase::kFailure) << "no failure raised";
    EXPECT_EQ(outcome.content, c.result == AnswerCase::kRead);
    if (c.result == AnswerCase::kRead) {
      EXPECT_EQ(outcome.body, c.body);
      // The charset arrives in lower case, so a header with UTF-8 yields utf-8, and an answer that
      // names none yields an empty string.
      EXPECT_EQ(outcome.charset, c.charset);
    }
  } catch (const RestClientException& e) {
    ASSERT_EQ(c.result, AnswerCase::kFailure) << e.toString();
    // The base class is caught, so the kind tells the failures apart. A body cut short, say 7
    // bytes of an announced 100, is an extraction failure under status 200, but under 500 the
    // status failure wins and reports no body.
    EXPECT_EQ(e.kind(), c.kind);
    // Error bodies are quoted after decoding from their charset. In the ISO-8859-1 row, byte E9
    // becomes the UTF-8 pair C3 A9, CR and LF each turn into an EOL marker, and the control byte
    // and the tab each turn into a question mark.
    EXPECT_EQ(e.message().value_or(""), c.message);
  }
  // Holds for successes and failures alike: the client neither repeats a request nor follows a
  // redirect, whatever the answer was.
  EXPECT_EQ(server.requests().size(), 1u);
}

const std::string kJson = "application/json";

// JSON is read from application/json and from a +json subtype, but not from text/json. A missing,
// empty or blank content type is treated as application/octet-stream. Type and subtype are shown
// in lower case, while a parameter name keeps its spelling, as in text/plain;Charset=ISO-8859-1.
// An empty body counts as no content before its type is looked at, so an empty text/plain answer
// raises nothing, while a redirect that carries HTML fails on its type.
INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerTableTest,
    ::testing::Values(
        AnswerCase{"JsonObject", jsonReply(R"({"hitCount":2})"), AnswerCase::kRead, R"({"hitCount":2})", ""},
        AnswerCase{"JsonWithCharset",
                   rawReply(200, "OK", {{"Content-Type", "application/json;charset=UTF-8"}, {"Content-Length", "2"}}, "{}"),
                   AnswerCase::kRead, "{}", "utf-8"},
        AnswerCase{"ProblemJson",
                   rawReply(200, "OK", {{"Content-Type", "application/problem+json"}, {"Content-Length", "2"}}, "{}"),
                   AnswerCase::kRead, "{}", ""},
        AnswerCase{"ChunkedJson",
                   rawReply(200, "OK", {{"Content-Type", "application/json"}, {"Transfer-Encoding", "chunked"}},
                            "1\r\n{\r\n1\r\n}\r\n0\r\n\r\n"),
                   AnswerCase::kRead, "{}", ""},
        AnswerCase{"JsonUntilClose",
                   rawReply(200, "OK", {{"Content-Type", "application/json"}, {"Connection", "close"}}, "{}"),
                   AnswerCase::kRead, "{}", ""},
        AnswerCase{"CreatedWithJson",
                   rawReply(201, "Created", {{"Content-Type", "application/json"}, {"Content-Length", "2"}}, "{}"),
                   AnswerCase::kRead, "{}", ""},
        AnswerCase{"TextJson",
                   rawReply(200, "OK", {{"Content-Type", "text/json"}, {"Content-Length", "2"}}, "{}"),
                   AnswerCase::kFailure, "", "", "UnknownContentTypeException",
                   "Could not extract response: no suitable HttpMessageConverter found for response type "
                   "[class tolva.dto.SanctionsQueryResponse] and content type [text/json]"},
        AnswerCase{"TextPlainWithCharset",
                   rawReply(200, "OK", {{"Content-Type", "Text/Plain; Charset=ISO-8859-1"}, {"Content-Length", "2"}}, "hi"),
                   AnswerCase::kFailure, "", "", "UnknownContentTypeException",
                   "Could not extract response: no suitable HttpMessageConverter found for response type "
                   "[class tolva.dto.SanctionsQueryResponse] and content type [text/plain;Charset=ISO-8859-1]"},
        AnswerCase{"NoContentType", rawReply(200, "OK", {{"Content-Length", "2"}}, "{}"),
                   AnswerCase::kFailure, "", "", "UnknownContentTypeException",
                   "Could not extract response: no suitable HttpMessageConverter found for response type "
                   "[class tolva.dto.SanctionsQueryResponse] and content type [application/octet-stream]"},
        AnswerCase{"EmptyContentType", rawReply(200, "OK", {{"Content-Type", ""}, {"Content-Length", "2"}}, "{}"),
                   AnswerCase::kFailure, "", "", "UnknownContentTypeException",
                   "Could not extract response: no suitable HttpMessageConverter found for response type "
                   "[class tolva.dto.SanctionsQueryResponse] and content type [application/octet-stream]"},
        AnswerCase{"BlankContentType", rawReply(200, "OK", {{"Content-Type", " \t "}, {"Content-Length", "2"}}, "{}"),
                   AnswerCase::kFailure, "", "", "UnknownContentTypeException",
                   "Could not extract response: no suitable HttpMessageConverter found for response type "
                   "[class tolva.dto.SanctionsQueryResponse] and content type [application/octet-stream]"},
        AnswerCase{"ContentTypeThatIsNoMediaType",
                   rawReply(200, "OK", {{"Content-Type", "JSON"}, {"Content-Length", "2"}}, "{}"),
                   AnswerCase::kFailure, "", "", "UnknownContentTypeException",
                   "Could not extract response: no suitable HttpMessageConverter found for response type "
                   "[class tolva.dto.SanctionsQueryResponse] and content type [json]"},
        AnswerCase{"ContentLengthZero",
                   rawReply(200, "OK", {{"Content-Type", "application/json"}, {"Content-Length", "0"}}, ""),
                   AnswerCase::kNoContent},
        AnswerCase{"EmptyChunkedBody",
                   rawReply(200, "OK", {{"Content-Type", "application/json"}, {"Transfer-Encoding", "chunked"}},
                            "0\r\n\r\n"),
                   AnswerCase::kNoContent},
        AnswerCase{"EmptyChunkedTextBody",
                   rawReply(200, "OK", {{"Content-Type", "text/plain"}, {"Transfer-Encoding", "chunked"}}, "0\r\n\r\n"),
                   AnswerCase::kNoContent},
        AnswerCase{"NoContent", rawReply(204, "No Content", {}, ""), AnswerCase::kNoContent},
        AnswerCase{"NotModified", rawReply(304, "Not Modified", {{"Content-Type", "text/plain"}}, ""),
                   AnswerCase::kNoContent},
        AnswerCase{"RedirectWithoutBody",
                   rawReply(302, "Found", {{"Location", "/elsewhere"}, {"Content-Length", "0"}}, ""),
                   AnswerCase::kNoContent},
        AnswerCase{"RedirectWithHtml",
                   rawReply(301, "Moved Permanently",
                            {{"Location", "/elsewhere"}, {"Content-Type", "text/html"}, {"Content-Length", "4"}}, "<a/>"),
                   AnswerCase::kFailure, "", "", "UnknownContentTypeException",
                   "Could not extract response: no suitable HttpMessageConverter found for response type "
                   "[class tolva.dto.SanctionsQueryResponse] and content type [text/html]"},
        AnswerCase{"UnauthorizedWithoutBody", rawReply(401, "Unauthorized", {{"Content-Length", "0"}}, ""),
                   AnswerCase::kFailure, "", "", "HttpClientErrorException.Unauthorized", "401 Unauthorized: [no body]"},
        AnswerCase{"ServerErrorWithBody",
                   rawReply(500, "Internal Server Error", {{"Content-Type", "text/plain"}, {"Content-Length", "5"}},
                            "oops\n"),
                   AnswerCase::kFailure, "", "", "HttpServerErrorException.InternalServerError",
                   "500 Internal Server Error: \"oops<EOL>\""},
        AnswerCase{"ErrorBodyInItsCharset",
                   rawReply(400, "Bad Request", {{"Content-Type", "text/plain;charset=ISO-8859-1"}, {"Content-Length", "9"}},
                            "caf\xE9\r\n\x01\t!"),
                   AnswerCase::kFailure, "", "", "HttpClientErrorException.BadRequest",
                   "400 Bad Request: \"caf\xC3\xA9<EOL><EOL>??" "!\""},
        AnswerCase{"ErrorBodyWithC1Control",
                   rawReply(409, "Conflict", {{"Content-Length", "5"}}, "a\xC2\x85\x7F" "b"),
                   AnswerCase::kFailure, "", "", "HttpClientErrorException.Conflict", "409 Conflict: \"a??b\""},
        AnswerCase{"ErrorWithBrokenBody",
                   rawReply(500, "Internal Server Error", {{"Content-Length", "100"}, {"Connection", "close"}}, "partial"),
                   AnswerCase::kFailure, "", "", "HttpServerErrorException.InternalServerError",
                   "500 Internal Server Error: [no body]"},
        AnswerCase{"ReaderFailure", jsonReply("FAIL"), AnswerCase::kFailure, "", "", "RestClientException",
                   "Error while extracting response for type [tolva.dto.SanctionsQueryResponse] and content type "
                   "[application/json]"},
        AnswerCase{"ReaderFailureShowsParameters",
                   rawReply(200, "OK", {{"Content-Type", "application/json; charset=utf-8"}, {"Content-Length", "4"}}, "FAIL"),
                   AnswerCase::kFailure, "", "", "RestClientException",
                   "Error while extracting response for type [tolva.dto.SanctionsQueryResponse] and content type "
                   "[application/json;charset=utf-8]"},
        AnswerCase{"BrokenJsonBody",
                   rawReply(200, "OK", {{"Content-Type", "application/json"}, {"Content-Length", "100"}, {"Connection", "close"}},
                            "{\"hit"),
                   AnswerCase::kFailure, "", "", "RestClientException",
                   "Error while extracting response for type [tolva.dto.SanctionsQueryResponse] and content type "
                   "[application/json]"},
        AnswerCase{"BrokenTextBody",
                   rawReply(200, "OK", {{"Content-Type", "text/plain"}, {"Content-Length", "100"}, {"Connection", "close"}},
                            "partial"),
                   AnswerCase::kFailure, "", "", "RestClientException",
                   "Error while extracting response for type [tolva.dto.SanctionsQueryResponse] and content type "
                   "[text/plain]"},
        AnswerCase{"NoStatusLine", "garbage that is no HTTP answer\r\n\r\n", AnswerCase::kFailure, "", "",
                   "RestClientException",
                   "Error while extracting response for type [tolva.dto.SanctionsQueryResponse] and content type "
                   "[application/octet-stream]"}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// An error status without a body: the failure's kind and its message.
struct StatusCase {
  // The code doubles as the test's name, so a code may appear once in the table.
  int code;
  const char* reason;
  const char* kind;
};

class StatusTableTest : public RestClientTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusTableTest, RaisesTheStatusKind) {
  const StatusCase& c = GetParam();
  // The explicit zero length ends the answer at once; without it, the client would wait for the
  // connection to close.
  server.enqueue(rawReply(c.code, c.reason, {{"Content-Length", "0"}}, ""));
  RestClient rc = client();
  try {
    call(rc);
    FAIL() << "no failure raised";
  } catch (const RestClientResponseException& e) {
    EXPECT_EQ(e.kind(), c.kind);
    // The space after the code stays even when the reason is empty, so status 499 gives "499 : [no
    // body]".
    EXPECT_EQ(e.message(), std::to_string(c.code) + " " + c.reason + ": [no body]");
    EXPECT_EQ(e.statusCode(), c.code);
    // Both casts are checked against the same boundary, so an exception must belong to exactly one
    // family: 499 to the client errors, 500 to the server errors.
    EXPECT_EQ(c.code < 500, dynamic_cast<const HttpClientErrorException*>(&e) != nullptr);
    EXPECT_EQ(c.code >= 500, dynamic_cast<const HttpServerErrorException*>(&e) != nullptr);
  }
}

// Codes without a kind of their own, such as 402, 418 and 505, fall back to the bare name of their
// family. The rows 499, 500 and 599 pin the edges of the two families.
INSTANTIATE_TEST_SUITE_P(
    Statuses, StatusTableTest,
    ::testing::Values(StatusCase{400, "Bad Request", "HttpClientErrorException.BadRequest"},
                      StatusCase{401, "Unauthorized", "HttpClientErrorException.Unauthorized"},
                      StatusCase{402, "Payment Required", "HttpClientErrorException"},
                      StatusCase{403, "Forbidden", "HttpClientErrorException.Forbidden"},
                      StatusCase{404, "Not Found", "HttpClientErrorException.NotFound"},
                      StatusCase{405, "Method Not Allowed", "HttpClientErrorException.MethodNotAllowed"},
                      StatusCase{406, "Not Acceptable", "HttpClientErrorException.NotAcceptable"},
                      StatusCase{409, "Conflict", "HttpClientErrorException.Conflict"},
                      StatusCase{410, "Gone", "HttpClientErrorException.Gone"},
                      StatusCase{415, "Unsupported Media Type", "HttpClientErrorException.UnsupportedMediaType"},
                      StatusCase{418, "I'm a teapot", "HttpClientErrorException"},
                      StatusCase{422, "Unprocessable Entity", "HttpClientErrorException.UnprocessableEntity"},
                      StatusCase{429, "Too Many Requests", "HttpClientErrorException.TooManyRequests"},
                      StatusCase{499, "", "HttpClientErrorException"},
                      StatusCase{500, "Internal Server Error", "HttpServerErrorException.InternalServerError"},
                      StatusCase{501, "Not Implemented", "HttpServerErrorException.NotImplemented"},
                      StatusCase{502, "Bad Gateway", "HttpServerErrorException.BadGateway"},
                      StatusCase{503, "Service Unavailable", "HttpServerErrorException.ServiceUnavailable"},
                      StatusCase{504, "Gateway Timeout", "HttpServerErrorException.GatewayTimeout"},
                      StatusCase{505, "HTTP Version Not Supported", "HttpServerErrorException"},
                      StatusCase{599, "", "HttpServerErrorException"}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::to_string(info.param.code); });

// Beyond the message, the exception must keep the parts of the answer, so a caller can read them
// without parsing text.
TEST_F(RestClientTest, AStatusFailureCarriesTheAnswer) {
  server.enqueue(rawReply(503, "Service Unavailable",
                          {{"Content-Type", "text/plain; charset=UTF-8"}, {"Retry-After", "5"}, {"Content-Length", "4"}},
                          "busy"));
  RestClient c = client();
  try {
    call(c);
    FAIL() << "no failure raised";
  } catch (const HttpServerErrorException& e) {
    EXPECT_EQ(e.statusCode(), 503);
    EXPECT_EQ(e.statusText(), "Service Unavailable");
    EXPECT_EQ(e.responseBody(), "busy");
    EXPECT_EQ(e.charset(), "utf-8");
    // The server sent Retry-After in mixed case; finding it in lower case shows that the lookup
    // ignores case.
    EXPECT_EQ(e.responseHeaders().first("retry-after"), "5");
    EXPECT_EQ(e.message(), "503 Service Unavailable: \"busy\"");
  }
}

// The status is 200 here, so the failure comes from the content type alone, and the exception
// still has to hand over status, headers and body.
TEST_F(RestClientTest, AnUnknownContentTypeFailureCarriesTheAnswer) {
  server.enqueue(rawReply(200, "OK", {{"Content-Type", "text/plain"}, {"Content-Length", "2"}}, "hi"));
  RestClient c = client();
  try {
    call(c);
    FAIL() << "no failure raised";
  } catch (const UnknownContentTypeException& e) {
    EXPECT_EQ(e.statusCode(), 200);
    EXPECT_EQ(e.statusText(), "OK");
    EXPECT_EQ(e.responseBody(), "hi");
    EXPECT_EQ(e.contentType(), "text/plain");
    EXPECT_EQ(e.responseHeaders().first("Content-Length"), "2");
  }
}

TEST_F(RestClientTest, AReaderFailureIsTheCause) {
  server.enqueue(jsonReply("FAIL"));
  RestClient c = client();
  try {
    call(c);
    FAIL() << "no failure raised";
  } catch (const RestClientException& e) {
    // current_exception is valid only inside the handler, so the report is made here. The reader's
    // own failure follows as the cause, with its message unchanged.
    EXPECT_EQ(describeFailure(std::current_exception()),
              "RestClientException: Error while extracting response for type "
              "[tolva.dto.SanctionsQueryResponse] and content type [application/json]\n"
              "Caused by: HttpMessageNotReadableException: JSON parse error: bad\n");
  }
}

TEST_F(RestClientTest, DoesNotFollowARedirect) {
  // The location points back to the same server, so a followed redirect would show up as a second
  // request in the count below.
  server.enqueue(rawReply(307, "Temporary Redirect", {{"Location", server.baseUrl() + "/other"}, {"Content-Length", "0"}}, ""));
  RestClient c = client();
  EXPECT_FALSE(call(c).content);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(RestClientTest, AnAnswerThatNeverComesBeforeTheCloseIsAnExtractionFailure) {
  // An empty reply followed by a close: the server takes the request and ends the connection
  // without sending a byte.
  server.enqueue("", /*close=*/true);
  RestClient c = client();
  try {
    call(c);
    FAIL() << "no failure raised";
  } catch (const ResourceAccessException& e) {
    // The more specific type has to be caught first, or the handler for its base would take it.
    // ResourceAccessException stands for a request that could not be sent, and this one had been
    // received.
    FAIL() << "the request had gone out: " << e.toString();
  } catch (const RestClientException& e) {
    EXPECT_EQ(e.kind(), "RestClientException");
    EXPECT_EQ(e.message(), "Error while extracting response for type [tolva.dto.SanctionsQueryResponse] "
                           "and content type [application/octet-stream]");
    // Asserted, not merely expected, because the next line builds a text from the cause. The
    // wording of that text is left open; it just has to name an exception.
    ASSERT_TRUE(e.cause());
    EXPECT_NE(textForm(e.cause()).find("Exception: "), std::string::npos) << textForm(e.cause());
  }
  EXPECT_EQ(server.requests().size(), 1u);
}

// Calls `c` and returns the failure it raised, which must be a ResourceAccessException.
std::string resourceAccessFailure(RestClient& c, std::string_view path = "sanctions/query") {
  // Wrong outcomes come back as text instead of being asserted here, so the caller's comparison
  // fails and prints what really happened.
  Outcome outcome;
  try {
    c.postForJson(path, requestHeaders(), "{}", kType, recorder(outcome));
  } catch (const ResourceAccessException&) {
    return describeFailure(std::current_exception());
  } catch (const std::exception& e) {
    return std::string("wrong failure: ") + e.what();
  }
  return "no failure";
}

TEST(RestClientTransportTest, ARefusedConnectionIsAResourceAccessFailure) {
  std::string base = "http://127.0.0.1:" + std::to_string(closedPort());
  RestClient c = RestClient::Builder().baseUrl(base).build();
  // The path carries a query, but the expected address below ends before the question mark: the
  // message must leave the query out.
  std::string report = resourceAccessFailure(c, "sanctions/query?x=1");
  std::string prefix = "ResourceAccessException: I/O error on POST request for \"" + base + "/sanctions/query\": ";
  // Just the beginning is compared, since the rest of the line is the transport's own description
  // of the error.
  EXPECT_EQ(report.substr(0, prefix.size()), prefix) << report;
  EXPECT_NE(report.find("\nCaused by: ConnectException: "), std::string::npos) << report;
  EXPECT_EQ(report.find("secret-key-123"), std::string::npos);
}

TEST(RestClientTransportTest, AHostThatDoesNotResolveIsAResourceAccessFailure) {
  // The top-level domain invalid is reserved and never resolves, so the lookup fails without
  // depending on some real host being absent.
  RestClient c = RestClient::Builder().baseUrl("http://no-such-host.invalid").build();
  std::string report = resourceAccessFailure(c);
  std::string prefix = "ResourceAccessException: I/O error on POST request for "
                       "\"http://no-such-host.invalid/sanctions/query\": ";
  EXPECT_EQ(report.substr(0, prefix.size()), prefix) << report;
  EXPECT_NE(report.find("\nCaused by: UnknownHostException: "), std::string::npos) << report;
}

TEST(RestClientTransportTest, AnotherSchemeIsNotUsed) {
  // libcurl can read file addresses itself, so the client has to restrict the schemes; otherwise
  // this call would go to the local file system.
  RestClient c = RestClient::Builder().baseUrl("file:///etc").build();
  std::string report = resourceAccessFailure(c);
  EXPECT_EQ(report.rfind("ResourceAccessException: I/O error on POST request for \"file:///etc/sanctions/query\": ", 0), 0u)
      << report;
}

TEST(RestClientTransportTest, AConnectionBrokenWhileSendingIsAResourceAccessFailure) {
  // A peer that reads the start of the request and then resets the connection.
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // These assertions come before the thread starts. An early return with a joinable thread would
  // call std::terminate.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  std::thread peer([listener] {
    int fd = ::accept(listener, nullptr, nullptr);
    char buffer[1024];
    // Waits for the first bytes, so the reset falls into the sending of the body and not into the
    // connecting. How many bytes arrive does not matter.
    [[maybe_unused]] ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // Lingering switched on with a time of zero makes close send a reset instead of an orderly
    // end, so the client's next writes fail.
    linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
  });
  std::string base = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  RestClient c = RestClient::Builder().baseUrl(base).build();
  Outcome outcome;
  std::string report;
  try {
    // 16 MiB is far more than the socket buffers are expected to hold, so the client is still
    // sending when the reset arrives. A short body could have gone out completely, which would
    // make it an extraction failure.
    c.postForJson("sanctions/query", requestHeaders(), std::string(16 << 20, 'x'), kType, recorder(outcome));
  } catch (const RestClientException&) {
    report = describeFailure(std::current_exception());
  }
  // Joined before the listener is closed, because the thread uses that descriptor. If the call
  // raised nothing, the report stays empty and the comparison below fails.
  peer.join();
  ::close(listener);
  EXPECT_EQ(report.rfind("ResourceAccessException: I/O error on POST request for \"" + base + "/sanctions/query\": ", 0), 0u)
      << report;
}

class RestClientTlsTest : public ::testing::Test {
 protected:
  static std::string ca(const char* file) { return test::testCaDir() + "/" + file; }
};

TEST_F(RestClientTlsTest, TrustsTheServiceThroughTheGivenCaAndReusesTheConnection) {
  TestServer server(ca("server.pem"), ca("server.key"));
  for (int i = 0; i < 3; ++i) server.enqueue(jsonReply("{}"));
  // The CA bundle makes the test certificate acceptable; the same server without it is refused in
  // a later test.
  RestClient c = RestClient::Builder().baseUrl(server.baseUrl()).caBundle(test::testCaBundle()).build();
  for (int i = 0; i < 3; ++i) {
    Outcome outcome;
    EXPECT_TRUE(c.postForJson("sanctions/query", requestHeaders(), "{}", kType, recorder(outcome)));
  }
  EXPECT_EQ(server.requests().size(), 3u);
  // One accepted connection for three calls means one TLS handshake as well.
  EXPECT_EQ(server.acceptedConnections(), 1);
  EXPECT_EQ(parseRequest(server.requests()[0]).header("Host"), "localhost:" + std::to_string(server.port()));
}

TEST_F(RestClientTlsTest, RejectsAnUntrustedCertificate) {
  // No reply is queued, because the handshake must fail before any HTTP data, and with it the
  // Authorization header, is sent. The empty request list below confirms it.
  TestServer server(ca("untrusted.pem"), ca("untrusted.key"));
  RestClient c = RestClient::Builder().baseUrl(server.baseUrl()).caBundle(test::testCaBundle()).build();
  std::string report = resourceAccessFailure(c);
  EXPECT_EQ(report.rfind("ResourceAccessException: I/O error on POST request for \"" + server.baseUrl() +
                             "/sanctions/query\": ",
                         0),
            0u)
      << report;
  EXPECT_NE(report.find("\nCaused by: SSLHandshakeException: "), std::string::npos) << report;
  EXPECT_TRUE(server.requests().empty());
}

// Writes a key and a certificate for `dnsName` alone, signed by the test CA, into `dir`.
// Returns false when the CA cannot be loaded.
bool makeCertificateFor(const std::string& dnsName, const std::string& dir) {
  // The generic reader parameter lets one lambda serve both certificates and private keys, whose
  // PEM functions share a signature. A file that cannot be opened gives null, and the caller owns
  // what is returned.
  auto readPem = [](const std::string& path, auto reader) {
    FILE* f = std::fopen(path.c_str(), "r");
    auto* value = f ? reader(f, nullptr, nullptr, nullptr) : nullptr;
    if (f) std::fclose(f);
    return value;
  };
  X509* caCert = readPem(test::testCaDir() + "/ca.pem", PEM_read_X509);
  EVP_PKEY* caKey = readPem(test::testCaDir() + "/ca.key", PEM_read_PrivateKey);
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  bool ok = caCert && caKey && key && cert;
  if (ok) {
    // The version field counts from zero, so 2 means X.509 version 3, the one that allows the
    // extension added below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 4711);
    // Valid from 60 seconds ago until an hour from now, so a small difference between clocks or a
    // coarse timestamp does not make it not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(dnsName.c_str()), -1, -1, 0);
    // The issuer has to equal the subject of the CA certificate, or the client could not build the
    // chain and would reject the certificate for the wrong reason.
    X509_set_issuer_name(cert, X509_get_subject_name(caCert));
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, caCert, cert, nullptr, nullptr, 0);
    // The host name check goes by the subject alternative name, so the name is set here as well as
    // in the common name.
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, ("DNS:" + dnsName).c_str());
    // Signing comes last because the signature covers the extension. X509_add_ext stores a copy,
    // so the extension is freed here whether or not it was added.
    ok = san && X509_add_ext(cert, san, -1) == 1 && X509_sign(cert, caKey, EVP_sha256()) > 0;
    X509_EXTENSION_free(san);
  }
  if (ok) {
    FILE* certFile = std::fopen((dir + "/other.pem").c_str(), "w");
    FILE* keyFile = std::fopen((dir + "/other.key").c_str(), "w");
    // Both files must have opened and both writes succeeded. Each handle is closed on its own
    // below, so one failed open does not leak the other.
    ok = certFile && keyFile && PEM_write_X509(certFile, cert) == 1 &&
         PEM_write_PrivateKey(keyFile, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (certFile) std::fclose(certFile);
    if (keyFile) std::fclose(keyFile);
  }
  // Reached on success and failure alike; the OpenSSL free functions accept null, so objects that
  // were never created need no check.
  X509_free(cert);
  EVP_PKEY_free(key);
  EVP_PKEY_free(caKey);
  X509_free(caCert);
  return ok;
}

TEST_F(RestClientTlsTest, RejectsATrustedCertificateForAnotherHostName) {
  std::string dir = ::testing::TempDir() + "tolva-other-host-XXXXXX";
  // mkdtemp replaces the six X characters in place, so dir holds the real name from here on.
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  ASSERT_TRUE(makeCertificateFor("other-host.invalid", dir));
  {
    // The inner block ends the server and the client before their certificate files are deleted.
    // The certificate is signed by the trusted CA, so the host name is the one thing that can
    // cause the rejection.
    TestServer server(dir + "/other.pem", dir + "/other.key");
    RestClient c = RestClient::Builder().baseUrl(server.baseUrl()).caBundle(test::testCaBundle()).build();
    std::string report = resourceAccessFailure(c);
    EXPECT_NE(report.find("\nCaused by: SSLHandshakeException: "), std::string::npos) << report;
    EXPECT_TRUE(server.requests().empty());
  }
  // rmdir removes empty directories only, so both files have to go first.
  std::remove((dir + "/other.pem").c_str());
  std::remove((dir + "/other.key").c_str());
  ::rmdir(dir.c_str());
}

TEST_F(RestClientTlsTest, WithoutTheCaThePlatformStoreDoesNotTrustTheTestService) {
  TestServer server(ca("server.pem"), ca("server.key"));
  // Built without a CA bundle, the client falls back to the platform's store. The server presents
  // the certificate that is accepted above, so the result depends on the bundle alone.
  RestClient c = RestClient::Builder().baseUrl(server.baseUrl()).build();
  EXPECT_NE(resourceAccessFailure(c).find("\nCaused by: SSLHandshakeException: "), std::string::npos);
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace tolva::http

namespace tolva::http {
namespace {

// A service that repeats the request's credentials in its answer does not get them shown.
TEST_F(RestClientTest, NeverShowsTheCredentialsAnAnswerRepeats) {
  // Holds the key on its own and the complete Authorization value, the two forms that have to be
  // replaced.
  const std::string echo = "bad key secret-key-123 in Authorization: ApiKey secret-key-123";
  server.enqueue(rawReply(401, "Unauthorized", {{"Content-Length", std::to_string(echo.size())}}, echo));
  server.enqueue(jsonReply("key secret-key-123"));
  RestClient c = client();
  // Called twice, and each call takes the next queued reply: first the error status, then the JSON
  // answer its reader refuses.
  auto failureText = [&] {
    try {
      Outcome outcome;
      c.postForJson("sanctions/query", requestHeaders(), "{}", kType,
                    [](std::string_view body, std::string_view) {
                      // Quotes the body in its message, as a JSON parser does with a token it
                      // cannot read, so the credentials get into the cause and not just the outer
                      // failure.
                      if (body != "{}") throw Failure("HttpMessageNotReadableException",
                                                      "JSON parse error: Unrecognized token '" + std::string(body) + "'");
                    });
    } catch (const RestClientException&) {
      return describeFailure(std::current_exception());
    }
    return std::string("no failure");
  };
  // The complete header value becomes one marker. Replacing the bare key first would leave the
  // scheme name in front of it.
  EXPECT_EQ(failureText(), "HttpClientErrorException.Unauthorized: 401 Unauthorized: "
                         "\"bad key [redacted] in Authorization: [redacted]\"\n");
  EXPECT_EQ(failureText(),
            "RestClientException: Error while extracting response for type [tolva.dto.SanctionsQueryResponse] "
            "and content type [application/json]\n"
            "Caused by: HttpMessageNotReadableException: JSON parse error: Unrecognized token 'key [redacted]'\n");
}

// Nor in its status line's reason phrase or its content type, which failure messages quote too.
TEST_F(RestClientTest, NeverShowsTheCredentialsInTheReasonPhraseOrContentType) {
  server.enqueue(rawReply(401, "bad key secret-key-123", {{"Content-Length", "0"}}, ""));
  // The body is not empty, because an empty one would count as no content and its type would never
  // be quoted.
  server.enqueue(rawReply(200, "OK", {{"Content-Type", "text/secret-key-123"}, {"Content-Length", "2"}}, "{}"));
  RestClient c = client();
  auto failureText = [&] {
    try {
      c.postForJson("sanctions/query", requestHeaders(), "{}", kType, [](std::string_view, std::string_view) {});
    } catch (const RestClientException&) {
      return describeFailure(std::current_exception());
    }
    return std::string("no failure");
  };
  const std::string first = failureText();
  // The absence is checked over the whole report, causes included; the next check then shows that
  // the phrase was quoted with a marker and not simply dropped.
  EXPECT_EQ(first.find("secret-key-123"), std::string::npos) << first;
  EXPECT_NE(first.find("401 bad key [redacted]: [no body]"), std::string::npos) << first;
  const std::string second = failureText();
  EXPECT_EQ(second.find("secret-key-123"), std::string::npos) << second;
  EXPECT_NE(second.find("content type [text/[redacted]]"), std::string::npos) << second;
}

}  // namespace
}  // namespace tolva::http

namespace tolva::http {
namespace {

std::string tlsFile(const char* name) { return test::testCaDir() + "/" + name; }

// A client of a scripted TLS service, and the failure report of a call that must fail.
class RestClientConnectionTest : public ::testing::Test {
 protected:
  RestClient client() { return RestClient::Builder().baseUrl(server.baseUrl()).caBundle(test::testCaBundle()).build(); }

  // Catches the base class, so a failure to send and a failure to read are both reported, and the
  // caller tells them apart by the text.
  static std::string failureOf(RestClient& c) {
    Outcome outcome;
    try {
      c.postForJson("sanctions/query", requestHeaders(), R"({"searchParam":"p","searchValue":"v"})", kType,
                    recorder(outcome));
    } catch (const RestClientException&) {
      return describeFailure(std::current_exception());
    }
    return "no failure";
  }

  TestServer server{tlsFile("server.pem"), tlsFile("server.key")};
};

TEST_F(RestClientConnectionTest, SendsEachRequestInOneWriteWithTheHeadersInOrder) {
  server.enqueue(jsonReply("{}"));
  server.enqueue(jsonReply("{}"));
  RestClient c = client();
  const std::string body = R"({"searchParam":"wholename","searchValue":"Jane Doe"})";
  // Two rounds, so the second request, on a kept connection, is held to the same form as the
  // first.
  for (int i = 0; i < 2; ++i) {
    Outcome outcome;
    EXPECT_TRUE(c.postForJson("sanctions/query", requestHeaders(), body, kType, recorder(outcome)));
  }
  // Head and body reach the server in a single read per request. Writing them separately would
  // produce more records and raise these numbers.
  EXPECT_EQ(server.requestReads(), (std::vector<int>{1, 1}));  // one TLS record each
  for (const std::string& raw : server.requests()) {
    CapturedRequest req = parseRequest(raw);
    std::vector<std::string> names;
    for (const auto& [name, value] : req.headers) names.push_back(name);
    // Compared as a vector, so the order counts: the caller's two headers stand between User-Agent
    // and Accept.
    EXPECT_EQ(names, (std::vector<std::string>{"Host", "User-Agent", "Content-Type", "Authorization", "Accept",
                                               "Connection", "Transfer-Encoding"}));
    EXPECT_TRUE(req.chunked);
    // The 52 bytes of this body travel as one chunk.
    EXPECT_EQ(req.chunkSizes, (std::vector<std::size_t>{body.size()}));
    EXPECT_EQ(req.body, body);
  }
  EXPECT_EQ(server.acceptedConnections(), 1);
}

TEST_F(RestClientConnectionTest, ReplacesAConnectionTheServiceClosedWhileIdle) {
  server.enqueue(jsonReply(R"({"hitCount":1})"), /*close=*/true);  // kept by the answer, then closed
  server.enqueue(jsonReply(R"({"hitCount":2})"));
  RestClient c = client();
  Outcome first;
  EXPECT_TRUE(c.postForJson("sanctions/query", requestHeaders(), "{}", kType, recorder(first)));
  // Without this wait, the second call could start before the close and find the connection
  // apparently alive, which is a different case.
  ASSERT_TRUE(server.waitForClosedConnections(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the close has long arrived

  Outcome second;
  EXPECT_TRUE(c.postForJson("sanctions/query", requestHeaders(), "{}", kType, recorder(second)));
  EXPECT_EQ(second.body, R"({"hitCount":2})");
  // The second connection and the total of two requests show that the dead connection was replaced
  // before the request was sent, not after a failed attempt.
  EXPECT_EQ(server.acceptedConnections(), 2);
  EXPECT_EQ(server.requests().size(), 2u);
}

// A service that takes the request and then ends the connection without an answer, on a
// fresh connection or on a kept one.
struct DropCase {
  const char* name;
  // When set, an answered call comes first, so the drop hits a reused connection, the case in
  // which HTTP libraries tend to send a request again by themselves.
  bool onKeptConnection;
  bool reset;  // a reset rather than an orderly close
};

void PrintTo(const DropCase& c, std::ostream* out) { *out << c.name; }

class RequestOnceTest : public RestClientConnectionTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(RequestOnceTest, TheServiceGetsTheRequestOnceAndTheCallFails) {
  const DropCase& c = GetParam();
  // The queue order is the script: an optional good answer, then the drop, then an answer that a
  // repeated request would receive.
  if (c.onKeptConnection) server.enqueue(jsonReply("{}"));
  TestServer::Reply drop;
  drop.close = true;
  drop.reset = c.reset;
  server.enqueue(drop);
  // If the client silently sent the request again, it would get this answer and the call would
  // succeed, so a retry cannot go unnoticed.
  server.enqueue(jsonReply(R"({"hitCount":3})"));
  RestClient rc = client();
  if (c.onKeptConnection) {
    Outcome outcome;
    ASSERT_TRUE(rc.postForJson("sanctions/query", requestHeaders(), "{}", kType, recorder(outcome)));
  }
  std::string report = failureOf(rc);
  // No header was received, so the content type falls back to application/octet-stream. The cause
  // must be an IOException, and its wording is left open.
  const std::string extraction = "RestClientException: Error while extracting response for type "
                                 "[tolva.dto.SanctionsQueryResponse] and content type [application/octet-stream]\n"
                                 "Caused by: IOException: ";
  EXPECT_EQ(report.rfind(extraction, 0), 0u) << report;
  // Two on a kept connection, the answered request and the dropped one, or just the dropped one on
  // a fresh connection.
  EXPECT_EQ(server.requests().size(), c.onKeptConnection ? 2u : 1u);

  Outcome after;  // the client is as usable as before
  // The reply left over from the script is consumed by this separate call, which raises the count
  // by exactly one.
  EXPECT_TRUE(rc.postForJson("sanctions/query", requestHeaders(), "{}", kType, recorder(after)));
  EXPECT_EQ(after.body, R"({"hitCount":3})");
  EXPECT_EQ(server.requests().size(), c.onKeptConnection ? 3u : 2u);
}

// Covers the four combinations of connection and ending, since a close and a reset reach the
// client as different socket errors.
INSTANTIATE_TEST_SUITE_P(Drops, RequestOnceTest,
                         ::testing::Values(DropCase{"CloseOnFreshConnection", false, false},
                                           DropCase{"CloseOnKeptConnection", true, false},
                                           DropCase{"ResetOnFreshConnection", false, true},
                                           DropCase{"ResetOnKeptConnection", true, true}),
                         [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

// An answer whose body does not end within the limit: its head, and the body bytes that
// follow it piece by piece.
struct HugeAnswerCase {
  const char* name;
  std::string head;
  bool chunked;       // endless chunks; otherwise a body of the limit and one byte more
  // Also decides which checks apply: a report that begins with RestClientException must name the
  // limit in its cause.
  const char* start;  // how the failure report begins
};

void PrintTo(const HugeAnswerCase& c, std::ostream* out) { *out << c.name; }

class HugeAnswerTest : public ::testing::TestWithParam<HugeAnswerCase> {
 protected:
  TestServer server;
};

TEST_P(HugeAnswerTest, StopsReadingAtTheLimit) {
  const HugeAnswerCase& c = GetParam();
  // One MiB, 1048576 bytes, which is 100000 in hexadecimal: the size written in front of each
  // chunk below. The two must be changed together.
  const std::string piece(1 << 20, ' ');
  // Shared, so that copies of the callback count down the same number. It begins one byte above
  // the limit, the smallest body that must be refused.
  auto left = std::make_shared<std::size_t>(kMaxAnswerBodyBytes + 1);
  TestServer::Reply reply(c.head);
  reply.more = [piece, left, chunked = c.chunked](std::string& next) {
    if (chunked) {
      next = "100000\r\n" + piece + "\r\n";
      return true;
    }
    // Full pieces until less than one remains, then the rest. The return value becomes false with
    // the piece that brings the counter to zero, which ends the body.
    std::size_t n = std::min(*left, piece.size());
    next.assign(piece, 0, n);
    *left -= n;
    return *left > 0;
  };
  server.enqueue(reply);
  RestClient rc = RestClient::Builder().baseUrl(server.baseUrl()).build();
  std::string report;
  try {
    Outcome outcome;
    rc.postForJson("sanctions/query", requestHeaders(), "{}", kType, recorder(outcome));
  } catch (const RestClientException&) {
    report = describeFailure(std::current_exception());
  }
  EXPECT_EQ(report.rfind(c.start, 0), 0u) << report;
  // The row with status 500 skips this: there the status failure is reported with no body, and the
  // limit is not mentioned.
  if (std::string(c.start).rfind("RestClientException", 0) == 0) {
    EXPECT_NE(report.find("Caused by: IOException: Answer too large: more than " +
                          std::to_string(kMaxAnswerBodyBytes) + " body bytes"),
              std::string::npos)
        << report;
  }
  // The client hung up near the limit: what the server got out is the limit plus what the
  // sockets between them hold.
  ASSERT_TRUE(server.waitForClosedConnections(1));
  // Allows 32 MiB for data already handed to the sockets when the client hung up. For the endless
  // rows, this bound proves that reading stopped.
  EXPECT_LT(server.bytesSent(), kMaxAnswerBodyBytes + (std::size_t{32} << 20));
}

// The limit has to hold for a length announced in advance, for chunks whose total is never
// announced, and for the body of an error answer.
INSTANTIATE_TEST_SUITE_P(
    Answers, HugeAnswerTest,
    ::testing::Values(
        HugeAnswerCase{"LongerThanTheLimit",
                       rawReply(200, "OK", {{"Content-Type", "application/json"},
                                            {"Content-Length", std::to_string(kMaxAnswerBodyBytes + 1)}}, ""),
                       false,
                       "RestClientException: Error while extracting response for type "
                       "[tolva.dto.SanctionsQueryResponse] and content type [application/json]\n"},
        HugeAnswerCase{"EndlessChunks",
                       rawReply(200, "OK", {{"Content-Type", "application/json"}, {"Transfer-Encoding", "chunked"}}, ""),
                       true,
                       "RestClientException: Error while extracting response for type "
                       "[tolva.dto.SanctionsQueryResponse] and content type [application/json]\n"},
        HugeAnswerCase{"EndlessErrorBody",
                       rawReply(500, "Internal Server Error", {{"Transfer-Encoding", "chunked"}}, ""), true,
                       "HttpServerErrorException.InternalServerError: 500 Internal Server Error: [no body]\n"}),
    [](const ::testing::TestParamInfo<HugeAnswerCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tolva::http
