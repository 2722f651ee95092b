/*
 * Runs the client against a test HTTP server and checks both ends of a call: the request as the
 * server captured it, and the response or failure the caller receives. A test queues its replies
 * before making the calls that use them up, in order, and inspects the captured requests
 * afterwards. Most plain exchanges share a fixture with one server and one client, while the tests
 * for unusable keys, leaks and TLS build their own because they vary the key, the address or the
 * certificates. Three groups are driven by tables of named cases.
 */
#include "agent/client/TolvaClient.h"

#include <gtest/gtest.h>

#include "agent/client/ServiceEndpoint.h"
#include "runtime/failure/Failure.h"
#include "runtime/http/RestClientException.h"
#include "support/TestServer.h"

namespace tolva {
namespace {

using http::RestClient;
using test::CapturedRequest;
using test::jsonReply;
using test::parseRequest;
using test::rawReply;
using test::TestServer;

// Distinctive, so that any leak of it into a failure report is found.
const std::string kKey = "Zq7-distinctive-API-key-4711";

// Takes optionals so that a field can be left absent, which is not the same as empty: an absent
// field is sent as null.
SanctionsQueryRequest requestFor(std::optional<std::string> param, std::optional<std::string> value) {
  SanctionsQueryRequest request;
  request.setSearchParam(std::move(param));
  request.setSearchValue(std::move(value));
  return request;
}

class TolvaClientTest : public ::testing::Test {
 protected:
  TolvaClientTest() : client(RestClient::Builder(), server.baseUrl()) { client.setApiKey(kKey); }

  // Declared before the client because the client's constructor needs its address; it is also
  // destroyed after the client.
  TestServer server;
  TolvaClient client;
};

TEST_F(TolvaClientTest, PostsTheRequestAsJsonAndReadsTheAnswer) {
  server.enqueue(jsonReply(R"({"hitCount":2})"));
  std::optional<SanctionsQueryResponse> response = client.sanctionsQuery(requestFor("wholename", "Jane Doe"));

  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->getHitCount(), 2);
  // The reply names hitCount only. Fields missing from the answer read as absent and do not fail
  // the call.
  EXPECT_FALSE(response->getProvider().has_value());
  EXPECT_FALSE(response->getSanctionsQueryRequest().has_value());
  EXPECT_FALSE(response->getExport().has_value());
  EXPECT_FALSE(response->getSanctions().has_value());

  ASSERT_EQ(server.requests().size(), 1u);
  CapturedRequest req = parseRequest(server.requests()[0]);
  EXPECT_EQ(req.requestLine, "POST /sanctions/query HTTP/1.1");
  // The count is checked as well as the value, so that a header sent twice is noticed.
  EXPECT_EQ(req.count("Authorization"), 1u);
  EXPECT_EQ(req.header("Authorization"), "ApiKey " + kKey);
  EXPECT_EQ(req.count("Content-Type"), 1u);
  EXPECT_EQ(req.header("Content-Type"), "application/json");
  // The body is sent chunked, and HTTP does not allow a sender to add a Content-Length to a
  // message with Transfer-Encoding.
  EXPECT_EQ(req.count("Content-Length"), 0u);
  EXPECT_EQ(req.header("Transfer-Encoding"), "chunked");
  // The captured body is compared with the chunk framing already removed.
  EXPECT_EQ(req.body, R"({"searchParam":"wholename","searchValue":"Jane Doe"})");
}

TEST_F(TolvaClientTest, ReadsAWholeAnswer) {
  // One answer that covers nested objects, a null element in the sanctions list and a property,
  // extra, that the response type does not show.
  server.enqueue(jsonReply(
      R"({"provider":"p","sanctionsQueryRequest":{"searchParam":"a","searchValue":"b"},"hitCount":1,)"
      R"("export":{"globalFileId":7,"generationDate":"2024-10-01T12:00:00+02:00","description":"d"},)"
      R"("sanctions":[{"id":9,"xml":"<x/>"},null],"extra":[1,{"a":2}]})"));
  std::optional<SanctionsQueryResponse> response = client.sanctionsQuery(requestFor("p", "v"));
  ASSERT_TRUE(response.has_value());
  // The date is shown in UTC: 12:00 at offset +02:00 becomes 10:00Z. The null list element is kept
  // in its place, and extra leaves no trace.
  EXPECT_EQ(response->toString(),
            "SanctionsQueryResponse(provider=p, sanctionsQueryRequest=SanctionsQueryRequest(searchParam=a, "
            "searchValue=b), hitCount=1, export=Export(globalFileId=7, generationDate=2024-10-01T10:00Z, "
            "description=d), sanctions=[Sanction(id=9, xml=<x/>), null])");
}

TEST_F(TolvaClientTest, SendsTheSameRequestAgainAfterItChangedOverOneConnection) {
  // Each reply carries its own index as hitCount, so the loop below can tell that call i received
  // reply i.
  for (int i = 0; i < 3; ++i) server.enqueue(jsonReply(R"({"hitCount":)" + std::to_string(i) + "}"));
  SanctionsQueryRequest request = requestFor("countryCode", std::nullopt);
  // A plain value, one with characters that JSON must escape, and the UTF-8 bytes of U+1F600,
  // which lies outside the 16-bit range.
  const char* values[] = {"DE", "line\nbreak \"q\"", "\xF0\x9F\x98\x80"};
  for (int i = 0; i < 3; ++i) {
    request.setSearchValue(values[i]);
    EXPECT_EQ(client.sanctionsQuery(request)->getHitCount(), i);
  }
  // The requests are read once, after all calls, and must hold the value that was set at the time
  // of each call although one request object was reused.
  std::vector<std::string> raw = server.requests();
  ASSERT_EQ(raw.size(), 3u);
  EXPECT_EQ(parseRequest(raw[0]).body, R"({"searchParam":"countryCode","searchValue":"DE"})");
  EXPECT_EQ(parseRequest(raw[1]).body, R"({"searchParam":"countryCode","searchValue":"line\nbreak \"q\""})");
  // The raw string keeps the backslashes, so the escapes themselves are expected on the wire.
  // U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D and its lower ten, 0x200,
  // give DE00.
  EXPECT_EQ(parseRequest(raw[2]).body, R"({"searchParam":"countryCode","searchValue":"\uD83D\uDE00"})");
  // Three calls but one accepted connection: the client has to keep it open and reuse it.
  EXPECT_EQ(server.acceptedConnections(), 1);
}

TEST_F(TolvaClientTest, SendsAbsentFieldsAsNull) {
  server.enqueue(jsonReply("{}"));
  client.sanctionsQuery(SanctionsQueryRequest());
  // Both members are written with null instead of being left out of the object.
  EXPECT_EQ(parseRequest(server.requests().at(0)).body, R"({"searchParam":null,"searchValue":null})");
}

TEST_F(TolvaClientTest, ALargeRequestGoesOutInChunksOfAtMost4096Bytes) {
  server.enqueue(jsonReply("{}"));
  // The JSON around the value adds 44 bytes, 42 before it and 2 after, so the body has 9044 bytes.
  // At no more than 4096 bytes a chunk that takes at least three, for instance 4096, 4096 and 852.
  std::string value(9000, 'n');
  client.sanctionsQuery(requestFor("wholename", value));
  CapturedRequest req = parseRequest(server.requests().at(0));
  EXPECT_EQ(req.body, R"({"searchParam":"wholename","searchValue":")" + value + "\"}");
  ASSERT_GE(req.chunkSizes.size(), 3u);
  for (std::size_t size : req.chunkSizes) EXPECT_LE(size, 4096u);
}

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores. The reply is the whole HTTP response as it is sent.
struct NoContentCase {
  const char* name;
  std::string reply;
};

// Uses WithParamInterface and not TestWithParam because the fixture already derives from
// ::testing::Test, and a second copy of that base would be ambiguous.
class NoContentTest : public TolvaClientTest, public ::testing::WithParamInterface<NoContentCase> {};

TEST_P(NoContentTest, GivesNoResponseAndNoFailure) {
  server.enqueue(GetParam().reply);
  EXPECT_FALSE(client.sanctionsQuery(requestFor("p", "v")).has_value());
  // Exactly one request also means that the 302 case is not followed to its Location.
  EXPECT_EQ(server.requests().size(), 1u);
}

// The cases reach an empty result in different ways: an announced length of zero, a chunked body
// made of the closing zero-size chunk alone, a 204 without headers, a body that is the JSON
// literal null, and a redirect without a body.
INSTANTIATE_TEST_SUITE_P(
    Answers, NoContentTest,
    ::testing::Values(
        NoContentCase{"ContentLengthZero",
                      rawReply(200, "OK", {{"Content-Type", "application/json"}, {"Content-Length", "0"}}, "")},
        NoContentCase{"EmptyChunkedBody",
                      rawReply(200, "OK", {{"Content-Type", "application/json"}, {"Transfer-Encoding", "chunked"}},
                               "0\r\n\r\n")},
        NoContentCase{"NoContent", rawReply(204, "No Content", {}, "")},
        NoContentCase{"JsonNull", jsonReply("null")},
        NoContentCase{"RedirectWithoutBody",
                      rawReply(302, "Found", {{"Location", "/other"}, {"Content-Length", "0"}}, "")}),
    [](const ::testing::TestParamInfo<NoContentCase>& info) { return std::string(info.param.name); });

TEST_F(TolvaClientTest, ReadsJsonWithCharsetOrAJsonSubtype) {
  // The length is written by hand and must match the body: {"hitCount":3} has 14 characters. The
  // charset parameter here and the +json suffix in the next reply must both still count as JSON.
  server.enqueue(rawReply(200, "OK", {{"Content-Type", "application/json;charset=UTF-8"}, {"Content-Length", "14"}},
                          R"({"hitCount":3})"));
  server.enqueue(rawReply(200, "OK", {{"Content-Type", "application/problem+json"}, {"Content-Length", "14"}},
                          R"({"hitCount":4})"));
  EXPECT_EQ(client.sanctionsQuery(requestFor("p", "v"))->getHitCount(), 3);
  EXPECT_EQ(client.sanctionsQuery(requestFor("p", "v"))->getHitCount(), 4);
}

TEST_F(TolvaClientTest, ABodyOfBlanksIsAnExtractionFailureCausedByTheReader) {
  // Three spaces are a body, though not a JSON value, so this must fail, whereas a body of length
  // zero gives an empty result.
  server.enqueue(jsonReply("   "));
  try {
    client.sanctionsQuery(requestFor("p", "v"));
    FAIL() << "no failure raised";
  } catch (const http::RestClientException& e) {
    EXPECT_EQ(e.kind(), "RestClientException");
    EXPECT_EQ(e.message(), "Error while extracting response for type [tolva.dto.SanctionsQueryResponse] and "
                           "content type [application/json]");
    ASSERT_TRUE(e.cause());
    std::string cause = messageOrTextForm(e.cause());
    // Only the start of the cause is fixed; what follows is printed if the check fails but is not
    // compared.
    EXPECT_EQ(cause.rfind("JSON parse error: ", 0), 0u) << cause;
  }
}

TEST_F(TolvaClientTest, AHitCountOutOfRangeFailsTheWholeAnswer) {
  // 2147483647 is the largest signed 32-bit value. The next reply is one higher and must fail the
  // call; it must not wrap round to a negative count.
  server.enqueue(jsonReply(R"({"hitCount":2147483647})"));
  server.enqueue(jsonReply(R"({"hitCount":2147483648})"));
  EXPECT_EQ(client.sanctionsQuery(requestFor("p", "v"))->getHitCount(), 2147483647);
  EXPECT_THROW(client.sanctionsQuery(requestFor("p", "v")), http::RestClientException);
}

TEST_F(TolvaClientTest, NonJsonContentTypesCannotBeRead) {
  // The second reply has no Content-Type at all and is reported as application/octet-stream. The
  // loop below names the types in the order in which the replies are queued.
  server.enqueue(rawReply(200, "OK", {{"Content-Type", "text/plain"}, {"Content-Length", "2"}}, "{}"));
  server.enqueue(rawReply(200, "OK", {{"Content-Length", "2"}}, "{}"));
  const std::string prefix =
      "UnknownContentTypeException: Could not extract response: no suitable HttpMessageConverter found for "
      "response type [class tolva.dto.SanctionsQueryResponse] and content type [";
  for (const char* type : {"text/plain", "application/octet-stream"}) {
    try {
      client.sanctionsQuery(requestFor("p", "v"));
      ADD_FAILURE() << "no failure raised for " << type;
    } catch (const http::UnknownContentTypeException&) {
      EXPECT_EQ(describeFailure(std::current_exception()), prefix + type + "]\n");
    }
  }
  // A reply that cannot be converted does not cost the connection: the second call still uses the
  // first one.
  EXPECT_EQ(server.acceptedConnections(), 1);
}

TEST_F(TolvaClientTest, AnErrorStatusReachesTheCallerAndTheClientStaysUsable) {
  // The length of 5 counts the four letters and the line feed, which the report shows as <EOL> so
  // that the quoted body stays on one line.
  server.enqueue(rawReply(500, "Internal Server Error", {{"Content-Type", "text/plain"}, {"Content-Length", "5"}},
                          "oops\n"));
  server.enqueue(jsonReply(R"({"hitCount":1})"));
  try {
    client.sanctionsQuery(requestFor("p", "v"));
    FAIL() << "no failure raised";
  } catch (const http::HttpServerErrorException&) {
    EXPECT_EQ(describeFailure(std::current_exception()),
              "HttpServerErrorException.InternalServerError: 500 Internal Server Error: \"oops<EOL>\"\n");
  }
  // The call after the failure must succeed on the same connection, with nothing of the error
  // reply left over.
  EXPECT_EQ(client.sanctionsQuery(requestFor("p", "v"))->getHitCount(), 1);
  EXPECT_EQ(server.acceptedConnections(), 1);
}

// A key that cannot be used fails the call before anything is sent.
struct KeyCase {
  const char* name;
  // No value means that setApiKey is not called at all, which the table keeps apart from setting
  // an empty key; both must give the same message.
  std::optional<std::string> key;
  const char* message;
};

class UnusableKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(UnusableKeyTest, FailsBeforeSending) {
  TestServer server;
  TolvaClient client(RestClient::Builder(), server.baseUrl());
  if (GetParam().key) client.setApiKey(*GetParam().key);
  try {
    client.sanctionsQuery(requestFor("p", "v"));
    FAIL() << "no failure raised";
  } catch (const Failure& f) {
    EXPECT_EQ(f.kind(), "IllegalStateException");
    EXPECT_EQ(f.message(), GetParam().message);
  }
  // The key has to be checked before the client connects: no request is captured and not even a
  // connection is accepted.
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(server.acceptedConnections(), 0);
}

// The placeholder case passes the literal text, as it would arrive if nothing had replaced it. In
// the last case the carriage return and line feed would end the Authorization line and turn the
// rest of the key into a header of its own.
INSTANTIATE_TEST_SUITE_P(
    Keys, UnusableKeyTest,
    ::testing::Values(
        KeyCase{"NeverSet", std::nullopt,
                "No API key is set: set the environment variable TOLVA_API_KEY or the setting tolva.client.apiKey"},
        KeyCase{"Empty", "",
                "No API key is set: set the environment variable TOLVA_API_KEY or the setting tolva.client.apiKey"},
        KeyCase{"UnresolvedPlaceholder", "${TOLVA_API_KEY}",
                "The API key is an unresolved placeholder: set the environment variable TOLVA_API_KEY or the "
                "setting tolva.client.apiKey"},
        KeyCase{"LineBreak", "abc\r\nX-Injected: 1", "The API key holds a control character and cannot be sent"}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Every way a call can fail: the report never shows the key or a request header.
struct LeakCase {
  const char* name;
  // Makes one complete call with its own server and client and is expected to throw.
  std::function<std::optional<SanctionsQueryResponse>()> call;
};

// Turns any exception into its report. A call that returns normally gives "no failure", which the
// test rejects; otherwise a case that stopped failing would pass simply because there was no
// report to search.
std::string reportOf(const std::function<std::optional<SanctionsQueryResponse>()>& call) {
  try {
    call();
  } catch (...) {
    return describeFailure(std::current_exception());
  }
  return "no failure";
}

// The builder is a parameter so that a case can supply its own trusted certificates; the other
// cases take the default.
std::optional<SanctionsQueryResponse> callWith(const std::string& baseUrl, const std::string& key,
                                               RestClient::Builder builder = RestClient::Builder()) {
  TolvaClient client(std::move(builder), baseUrl);
  client.setApiKey(key);
  return client.sanctionsQuery(requestFor("wholename", "Jane"));
}

// The server is local to this function and stays alive until the call has returned or thrown. The
// close flag is set by the two cases in which the server ends the exchange early.
std::optional<SanctionsQueryResponse> answeredWith(std::string reply, bool close = false) {
  TestServer server;
  server.enqueue(std::move(reply), close);
  return callWith(server.baseUrl(), kKey);
}

// A reply whose body repeats the key and the request headers. Error reports can quote the response
// body, so the key could reach them this way even if the client never prints its own request.
std::string echo(int status, const char* type) {
  std::string body = "you sent Authorization: ApiKey " + kKey + " and Content-Type: application/json; key " + kKey;
  return rawReply(status, "Echo", {{"Content-Type", type}, {"Content-Length", std::to_string(body.size())}}, body);
}

class NoLeakTest : public ::testing::TestWithParam<LeakCase> {};

TEST_P(NoLeakTest, TheReportShowsNeitherKeyNorHeader) {
  std::string report = reportOf(GetParam().call);
  EXPECT_NE(report, "no failure");
  EXPECT_EQ(report.find(kKey), std::string::npos) << report;
  // Also looks for the first 12 characters, since a report that shortens a quoted body could cut
  // the key in the middle and escape the search for the whole of it.
  EXPECT_EQ(report.find(kKey.substr(0, 12)), std::string::npos) << report;
  EXPECT_EQ(report.find("ApiKey"), std::string::npos) << report;
}

// The cases fail at different stages: before anything is sent, while connecting, on an error
// status, and while the answer is being read or converted.
INSTANTIATE_TEST_SUITE_P(
    Failures, NoLeakTest,
    ::testing::Values(
        LeakCase{"Refused",
                 [] {
                   std::string base;
                   {
                     // The inner block ends the server's life while its address is kept, so the
                     // call goes to a port that was just given up.
                     TestServer gone;
                     base = gone.baseUrl();
                   }
                   return callWith(base, kKey);
                 }},
        LeakCase{"UnknownHost", [] { return callWith("http://tolva-no-such-host.invalid", kKey); }},
        LeakCase{"UntrustedCertificate",
                 [] {
                   // The server presents a certificate that the client's bundle does not vouch
                   // for, so the call has to fail while the TLS connection is set up.
                   TestServer server(test::testCaDir() + "/untrusted.pem", test::testCaDir() + "/untrusted.key");
                   return callWith(server.baseUrl(), kKey, RestClient::Builder().caBundle(test::testCaBundle()));
                 }},
        LeakCase{"Unauthorized", [] { return answeredWith(rawReply(401, "Unauthorized", {{"Content-Length", "0"}}, "")); }},
        LeakCase{"ClientErrorEcho", [] { return answeredWith(echo(403, "text/plain")); }},
        LeakCase{"ServerErrorEcho", [] { return answeredWith(echo(500, "text/plain;charset=utf-8")); }},
        LeakCase{"UnknownContentTypeEcho", [] { return answeredWith(echo(200, "text/html")); }},
        LeakCase{"UnreadableJsonEcho", [] { return answeredWith(echo(200, "application/json")); }},
        LeakCase{"UnreadableJsonKeyOnly", [] { return answeredWith(jsonReply(kKey)); }},
        LeakCase{"BlankBody", [] { return answeredWith(jsonReply(" ")); }},
        LeakCase{"BrokenBody",
                 [] {
                   // Announces 99 bytes, sends one and then closes, so the body ends before its
                   // announced length.
                   return answeredWith(
                       rawReply(200, "OK", {{"Content-Type", "application/json"}, {"Content-Length", "99"}}, "{"), true);
                 }},
        LeakCase{"NoAnswer", [] { return answeredWith("", true); }},
        LeakCase{"ControlCharacterInKey",
                 [] {
                   // No reply is queued because none is needed: the line feed makes the key
                   // unusable, and the call fails before sending. The failure is about the key
                   // itself, so its message must not quote it.
                   TestServer server;
                   return callWith(server.baseUrl(), kKey + "\n");
                 }}),
    [](const ::testing::TestParamInfo<LeakCase>& info) { return std::string(info.param.name); });

TEST(TolvaClientTlsTest, TalksToATrustedServiceOverTls) {
  TestServer server(test::testCaDir() + "/server.pem", test::testCaDir() + "/server.key");
  server.enqueue(jsonReply(R"({"hitCount":5})"));
  server.enqueue(jsonReply(R"({"hitCount":6})"));
  // Trusts the same bundle as the UntrustedCertificate case; the certificate the server presents
  // is what makes the difference between success and failure.
  TolvaClient client(RestClient::Builder().caBundle(test::testCaBundle()), server.baseUrl());
  client.setApiKey(kKey);
  EXPECT_EQ(client.sanctionsQuery(requestFor("p", "v"))->getHitCount(), 5);
  EXPECT_EQ(client.sanctionsQuery(requestFor("p", "v"))->getHitCount(), 6);
  // The TLS connection is reused as well: two calls, one accepted connection.
  EXPECT_EQ(server.acceptedConnections(), 1);
  EXPECT_EQ(parseRequest(server.requests().at(0)).header("Authorization"), "ApiKey " + kKey);
}

TEST(TolvaClientEndpointTest, TheBuiltInAddressIsTheBaseAddress) {
  // The braces matter: with parentheses this line would declare a function instead of a client. No
  // call is made, so nothing is sent to the built-in address.
  TolvaClient client{RestClient::Builder()};
  EXPECT_EQ(client.getBaseUrl(), builtInServiceUrl());
}

}  // namespace
}  // namespace tolva
