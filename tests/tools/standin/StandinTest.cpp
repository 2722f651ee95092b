#include "support/Standin.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace tolva::test {
namespace {

const std::string kKey = "test-key-3f9a";

struct Reply {
  long status = 0;
  std::string contentType;
  std::string body;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

struct Upload {
  std::string body;
  std::size_t offset = 0;
};

std::size_t feed(char* buffer, std::size_t size, std::size_t count, void* source) {
  auto* upload = static_cast<Upload*>(source);
  const std::size_t n = std::min(size * count, upload->body.size() - upload->offset);
  upload->body.copy(buffer, n, upload->offset);
  upload->offset += n;
  return n;
}

// One POST to the stand-in, trusting the test CA. With `chunked` the body goes out in chunked
// transfer coding, as the program's client sends it.
Reply post(const std::string& url, const std::vector<std::string>& headers, const std::string& body,
           bool chunked = false) {
  CURL* curl = curl_easy_init();
  const std::string ca = std::string(TOLVA_TEST_CA_DIR) + "/ca.pem";
  curl_slist* list = nullptr;
  for (const auto& h : headers) list = curl_slist_append(list, h.c_str());
  if (chunked) list = curl_slist_append(list, "Transfer-Encoding: chunked");
  list = curl_slist_append(list, "Expect:");
  Upload upload{body};
  Reply reply;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  if (chunked) {
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, feed);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
  } else {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  const CURLcode rc = curl_easy_perform(curl);
  EXPECT_EQ(rc, CURLE_OK) << curl_easy_strerror(rc);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  char* type = nullptr;
  curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
  if (type) reply.contentType = type;
  curl_slist_free_all(list);
  curl_easy_cleanup(curl);
  return reply;
}

Reply query(const Standin& standin, const std::string& body, bool chunked = false) {
  return post(standin.baseUrl() + "/sanctions/query",
              {"Authorization: ApiKey " + kKey, "Content-Type: application/json"}, body, chunked);
}

const std::string kExport =
    R"("export":{"globalFileId":1,"generationDate":"2024-10-01T12:00:00+02:00",)"
    R"j("description":"Tolva stand-in list (fictional entries)"})j";

class StandinTest : public ::testing::Test {
 protected:
  Standin standin{kKey, 0};
};

TEST_F(StandinTest, ChosenPortIsReportedAndUsed) {
  EXPECT_GT(standin.port(), 0);
  EXPECT_EQ(standin.baseUrl(), "https://127.0.0.1:" + std::to_string(standin.port()));
}

TEST_F(StandinTest, ListedCompanyIsOneHitWithItsRecord) {
  const Reply reply = query(standin, R"({"searchParam":"wholename","searchValue":"Acme Shell Holdings"})");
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
  const std::vector<Case> cases{
      {"Ivan Fictitious", 2},  {"  ivan FICTITIOUS\\t", 2}, {"Ivan  Fictitious", 0},
      {"Ivan Fictitiou", 0},   {"Olga Placeholder", 1},    {"", 0},
      {"Jane Ordinary", 0},
  };
  for (const Case& c : cases) {
    const std::string echoed = R"("searchValue":")" + c.value + R"(")";
    const Reply reply = query(standin, R"({"searchParam":"wholename",)" + echoed + "}");
    EXPECT_EQ(reply.status, 200) << c.value;
    EXPECT_NE(reply.body.find(echoed), std::string::npos) << c.value;
    EXPECT_NE(reply.body.find(R"("hitCount":)" + std::to_string(c.hits) + ","), std::string::npos)
        << c.value << ": " << reply.body;
  }
}

TEST_F(StandinTest, MissIsZeroHitsAndAnEmptyList) {
  const Reply reply = query(standin, R"({"searchParam":"countryCode","searchValue":"DE"})");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, R"({"provider":"tolva-standin",)"
                        R"("sanctionsQueryRequest":{"searchParam":"countryCode","searchValue":"DE"},)"
                        R"("hitCount":0,)" +
                            kExport + R"(,"sanctions":[]})");
}

TEST_F(StandinTest, NullFieldsAreEchoedAndMatchNothing) {
  const Reply reply = query(standin, R"({"searchParam":null,"searchValue":null})");
  EXPECT_EQ(reply.status, 200);
  EXPECT_NE(reply.body.find(R"("sanctionsQueryRequest":{"searchParam":null,"searchValue":null},"hitCount":0,)"),
            std::string::npos)
      << reply.body;
}

TEST_F(StandinTest, ChunkedBodyOnAKeptConnectionIsRead) {
  // The program's client streams its body in chunks; two queries in a row also use one
  // connection when the first answer was read to its end.
  for (int i = 0; i < 2; ++i) {
    const Reply reply = query(standin, R"({"searchParam":"wholename","searchValue":"olga placeholder"})", true);
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.body.find(R"("hitCount":1,)"), std::string::npos) << reply.body;
  }
}

TEST_F(StandinTest, WrongOrMissingKeyIsUnauthorisedWithEmptyBody) {
  const std::string body = R"({"searchParam":"wholename","searchValue":"Ivan Fictitious"})";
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
    const Reply reply = post(standin.baseUrl() + "/sanctions/query", headerSets[i], body);
    EXPECT_EQ(reply.status, 401) << "header set " << i;
    EXPECT_EQ(reply.body, "") << "header set " << i;
  }
}

TEST_F(StandinTest, BodyThatIsNotAQueryIsRejected) {
  const std::vector<std::string> auth{"Authorization: ApiKey " + kKey};
  EXPECT_EQ(post(standin.baseUrl() + "/sanctions/query", {auth[0], "Content-Type: text/plain"}, "{}").status, 415);
  for (const std::string body : {"", "not json", "[1]", R"({"searchValue":3})", R"({"searchParam":{}})"}) {
    EXPECT_EQ(query(standin, body).status, 400) << body;
  }
  EXPECT_EQ(post(standin.baseUrl() + "/other", {auth[0], "Content-Type: application/json"}, "{}").status, 404);
}

TEST_F(StandinTest, TerminationStopsItCleanly) { EXPECT_EQ(standin.stop(), 0); }

TEST(StandinStartTest, RefusesToStartWithoutKeyOrOffLoopbackOrWithKeyArgument) {
  const std::string dir = TOLVA_TEST_CA_DIR;
  const std::vector<std::string> tls{"--port", "0", "--cert", dir + "/server.pem", "--key", dir + "/server.key"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = tls;
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };
  const std::vector<std::string> keyEnv{"TOLVA_STANDIN_API_KEY=" + kKey};

  const StandinRun noKey = runStandinToEnd(tls, {});
  EXPECT_EQ(noKey.exitStatus, 2);
  EXPECT_NE(noKey.output.find("no API key"), std::string::npos) << noKey.output;

  for (const std::string host : {"0.0.0.0", "192.0.2.1", "::", "example.com"}) {
    const StandinRun run = runStandinToEnd(with({"--host", host}), keyEnv);
    EXPECT_EQ(run.exitStatus, 2) << host;
    EXPECT_NE(run.output.find("refusing to listen on a non-loopback address"), std::string::npos) << run.output;
  }

  const StandinRun keyArgument = runStandinToEnd(with({"--api-key", "s3cr3t-value"}), {});
  EXPECT_EQ(keyArgument.exitStatus, 2);
  EXPECT_EQ(keyArgument.output.find("s3cr3t-value"), std::string::npos) << keyArgument.output;
}

TEST(StandinStartTest, KeyFromFileWithTrailingLineBreak) {
  const std::string dir = ::testing::TempDir();
  const std::string keyFile = dir + "/standin-key.txt";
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
