#include "support/Standin.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace tolva::test {
namespace {

const std::string kKey = "test-key-3f9a";

// Sends the right key and a JSON content type, so the answer depends on the body. The body goes
// out as given, which lets tests pass text that is not JSON.
StandinReply query(const Standin& standin, const std::string& body, bool chunked = false) {
  return postToStandin(standin.baseUrl() + "/sanctions/query",
                       {"Authorization: ApiKey " + kKey, "Content-Type: application/json"}, body, chunked);
}

// Hits and misses must carry the same export object. It has no comma at either end; the tests add
// them. The second piece needs the delimiter j because its text contains a closing bracket
// followed by a quote, which would end a plain raw string.
const std::string kExport =
    R"("export":{"globalFileId":1,"generationDate":"2024-10-01T12:00:00+02:00",)"
    R"j("description":"Tolva stand-in list (fictional entries)"})j";

class StandinTest : public ::testing::Test {
 protected:
  // Port 0 asks for a free port, so tests must take the address from port() or baseUrl() and can't
  // assume a number.
  Standin standin{kKey, 0};
};

TEST_F(StandinTest, ChosenPortIsReportedAndUsed) {
  EXPECT_GT(standin.port(), 0);
  EXPECT_EQ(standin.baseUrl(), "https://127.0.0.1:" + std::to_string(standin.port()));
}

// The record is XML inside a JSON string, so its quotes must arrive with backslashes; the raw
// strings hold those backslashes literally.
TEST_F(StandinTest, ListedCompanyIsOneHitWithItsRecord) {
  const StandinReply reply = query(standin, R"({"searchParam":"wholename","searchValue":"Acme Shell Holdings"})");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.contentType, "application/json");
  EXPECT_EQ(reply.body,
            R"({"provider":"tolva-standin",)"
            R"("sanctionsQueryRequest":{"searchParam":"wholename","searchValue":"Acme Shell Holdings"},)"
            R"("hitCount":1,)" +
                kExport +
                R"(,"sanctions":[{"id":2001,"xml":"<sanctionEntity logicalId=\"2001\">)"
                R"(<nameAlias wholeName=\"Acme Shell Holdings\"/><subjectType code=\"enterprise\"/>)"
                R"(<remark>Fictional company for testing only</remark></sanctionEntity>"}]})");
}

TEST_F(StandinTest, NameIsMatchedTrimmedAndIgnoringCaseAndEchoedAsSent) {
  struct Case {
    std::string value;
    int hits;
  };
  // Only outer white space and case are ignored: a doubled inner space or a dropped last letter
  // gives no hit, and neither does an empty value. The second value ends in a backslash and a t,
  // the JSON escape for a tab, so it must be decoded before trimming and escaped again in the
  // echo.
  const std::vector<Case> cases{
      {"Ivan Fictitious", 2},  {"  ivan FICTITIOUS\\t", 2}, {"Ivan  Fictitious", 0},
      {"Ivan Fictitiou", 0},   {"Olga Placeholder", 1},    {"", 0},
      {"Jane Ordinary", 0},
  };
  for (const Case& c : cases) {
    const std::string echoed = R"("searchValue":")" + c.value + R"(")";
    const StandinReply reply = query(standin, R"({"searchParam":"wholename",)" + echoed + "}");
    EXPECT_EQ(reply.status, 200) << c.value;
    EXPECT_NE(reply.body.find(echoed), std::string::npos) << c.value;
    // The comma ends the number, so an expected 1 is not found in a reply that says 10.
    EXPECT_NE(reply.body.find(R"("hitCount":)" + std::to_string(c.hits) + ","), std::string::npos)
        << c.value << ": " << reply.body;
  }
}

// A miss is an ordinary 200 answer that keeps the export object and gives an empty array, not a
// left-out field.
TEST_F(StandinTest, MissIsZeroHitsAndAnEmptyList) {
  const StandinReply reply = query(standin, R"({"searchParam":"countryCode","searchValue":"DE"})");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, R"({"provider":"tolva-standin",)"
                        R"("sanctionsQueryRequest":{"searchParam":"countryCode","searchValue":"DE"},)"
                        R"("hitCount":0,)" +
                            kExport + R"(,"sanctions":[]})");
}

// A null must come back as null, not as an empty string or a dropped field.
TEST_F(StandinTest, NullFieldsAreEchoedAndMatchNothing) {
  const StandinReply reply = query(standin, R"({"searchParam":null,"searchValue":null})");
  EXPECT_EQ(reply.status, 200);
  EXPECT_NE(reply.body.find(R"("sanctionsQueryRequest":{"searchParam":null,"searchValue":null},"hitCount":0,)"),
            std::string::npos)
      << reply.body;
}

TEST_F(StandinTest, OneConnectionServesEveryQueryItsClientSends) {
  // The program's client streams its body in chunks and keeps its connection for a whole
  // run; the stand-in must neither misread such a body nor close the connection after a
  // fixed number of answers (the library's default was five). Plain bodies are mixed in.
  StandinClient client;
  const std::vector<std::string> headers{"Authorization: ApiKey " + kKey, "Content-Type: application/json"};
  for (int i = 0; i < 40; ++i) {
    // Every third query, from the first on, has a plain body: 14 of the 40, against 26 in chunks.
    const StandinReply reply = client.post(standin.baseUrl() + "/sanctions/query", headers,
                                           R"({"searchParam":"wholename","searchValue":"olga placeholder"})", i % 3 != 0);
    EXPECT_EQ(reply.status, 200) << "query " << i;
    EXPECT_NE(reply.body.find(R"("hitCount":1,)"), std::string::npos) << "query " << i << ": " << reply.body;
  }
  // A client that reconnects could still get 200 for each query, so this count is what shows that
  // the connection was kept.
  EXPECT_EQ(client.connectionsOpened(), 1);
}

TEST_F(StandinTest, WrongOrMissingKeyIsUnauthorisedWithEmptyBody) {
  const std::string body = R"({"searchParam":"wholename","searchValue":"Ivan Fictitious"})";
  // The key must match whole: one character more or less is refused, which a prefix comparison
  // would let through. The scheme is case-sensitive, and sending the right header twice is refused
  // as well.
  const std::vector<std::vector<std::string>> headerSets{
      {"Content-Type: application/json"},
      {"Authorization: ApiKey wrong", "Content-Type: application/json"},
      {"Authorization: ApiKey " + kKey + "x", "Content-Type: application/json"},
      {"Authorization: ApiKey " + kKey.substr(0, kKey.size() - 1), "Content-Type: application/json"},
      {"Authorization: Bearer " + kKey, "Content-Type: application/json"},
      {"Authorization: apikey " + kKey, "Content-Type: application/json"},
      {"Authorization: ApiKey " + kKey, "Authorization: ApiKey " + kKey, "Content-Type: application/json"},
  };
  for (std::size_t i = 0; i < headerSets.size(); ++i) {
    const StandinReply reply = postToStandin(standin.baseUrl() + "/sanctions/query", headerSets[i], body);
    EXPECT_EQ(reply.status, 401) << "header set " << i;
    EXPECT_EQ(reply.body, "") << "header set " << i;
  }
}

TEST_F(StandinTest, BodyThatIsNotAQueryIsRejected) {
  const std::vector<std::string> auth{"Authorization: ApiKey " + kKey};
  // An empty object with the right key leaves the content type as the reason for the refusal.
  EXPECT_EQ(postToStandin(standin.baseUrl() + "/sanctions/query", {auth[0], "Content-Type: text/plain"}, "{}").status, 415);
  // The body must be a JSON object, and a number or an object as a field's value is refused,
  // whereas null is accepted.
  for (const std::string body : {"", "not json", "[1]", R"({"searchValue":3})", R"({"searchParam":{}})"}) {
    EXPECT_EQ(query(standin, body).status, 400) << body;
  }
  EXPECT_EQ(postToStandin(standin.baseUrl() + "/other", {auth[0], "Content-Type: application/json"}, "{}").status, 404);
}

TEST(StandinStopTest, InterruptOrTerminationStopsItCleanly) {
  for (const int signalNumber : {SIGTERM, SIGINT}) {
    Standin standin(kKey, 0);
    EXPECT_EQ(standin.stop(signalNumber), 0) << signalNumber;
    EXPECT_EQ(standin.stop(), 0) << "a second stop reports the same";
  }
}

TEST(StandinStartTest, RefusesToStartWithoutKeyOrOffLoopbackOrWithKeyArgument) {
  const std::string dir = TOLVA_TEST_CA_DIR;
  const std::vector<std::string> tls{"--port", "0", "--cert", dir + "/server.pem", "--key", dir + "/server.key"};
  // Copies the common arguments before adding to them, so one run's extras don't reach the next.
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = tls;
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };
  const std::vector<std::string> keyEnv{"TOLVA_STANDIN_API_KEY=" + kKey};

  const StandinRun noKey = runStandinToEnd(tls, {});
  EXPECT_EQ(noKey.exitStatus, 2);
  EXPECT_NE(noKey.output.find("no API key"), std::string::npos) << noKey.output;

  // The key is supplied here because a start without one also ends with status 2; the message
  // tells the two refusals apart.
  for (const std::string host : {"0.0.0.0", "192.0.2.1", "::", "example.com"}) {
    const StandinRun run = runStandinToEnd(with({"--host", host}), keyEnv);
    EXPECT_EQ(run.exitStatus, 2) << host;
    EXPECT_NE(run.output.find("refusing to listen on a non-loopback address"), std::string::npos) << run.output;
  }

  const StandinRun keyArgument = runStandinToEnd(with({"--api-key", "s3cr3t-value"}), {});
  EXPECT_EQ(keyArgument.exitStatus, 2);
  // The refusal must not repeat the key in its output.
  EXPECT_EQ(keyArgument.output.find("s3cr3t-value"), std::string::npos) << keyArgument.output;
}

TEST_F(StandinTest, SecondServiceOnTheSamePortRefusesToStart) {
  const std::string ca = TOLVA_TEST_CA_DIR;
  // The second service has another key, so an answer from it to query would not be 200.
  const StandinRun second = runStandinToEnd(
      {"--port", std::to_string(standin.port()), "--cert", ca + "/server.pem", "--key", ca + "/server.key"},
      {"TOLVA_STANDIN_API_KEY=other"});
  EXPECT_EQ(second.exitStatus, 1);
  EXPECT_EQ(second.output, "tolva-standin: cannot listen on 127.0.0.1:" + std::to_string(standin.port()) + "\n");
  // The first one still answers every query.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(query(standin, R"({"searchParam":"wholename","searchValue":"x"})").status, 200);
  }
}

TEST(StandinStartTest, KeyFromFileWithTrailingLineBreak) {
  const std::string dir = ::testing::TempDir();
  const std::string keyFile = dir + "/standin-key.txt";
  // The temporary stream is closed at the end of this statement, so the key is on disk before the
  // program starts.
  std::ofstream(keyFile) << "file-key-77\n";
  const std::string ca = TOLVA_TEST_CA_DIR;
  // It starts, says so, and is stopped once the time limit has passed.
  const StandinRun run = runStandinToEnd({"--port", "0", "--cert", ca + "/server.pem", "--key", ca + "/server.key",
                                          "--api-key-file", keyFile},
                                         {}, std::chrono::milliseconds(500));
  EXPECT_EQ(run.output.rfind("tolva-standin listening on https://127.0.0.1:", 0), 0u) << run.output;
  EXPECT_EQ(run.output.find("file-key-77"), std::string::npos);
}

}  // namespace
}  // namespace tolva::test
