#pragma once

// Shared ground for the end-to-end runs of the whole program: a fresh working directory and
// home, a distinctive API key, a scripted TLS service on the test variant's built-in port,
// and the exact bytes the program prints for messages and answers.

#include <dirent.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/ProcessRunner.h"
#include "support/TestServer.h"

namespace tolva::e2e {

namespace fs = std::filesystem;
using tolva::testing::ProcessOptions;
using tolva::testing::ProcessResult;
using tolva::testing::ProcessRunner;
using tolva::testing::TempDirectory;

inline const std::string kYellow = "\x1b[33m";
inline const std::string kCyan = "\x1b[36m";
inline const std::string kRed = "\x1b[31m";
inline const std::string kGreen = "\x1b[32m";
inline const std::string kReset = "\x1b[0m";

// A key no output may ever show; long and odd enough not to appear by chance.
inline const std::string kApiKey = "e2e-K3y-7f3a9c51-secret";

inline const std::string kRunnerFailure =
    "Exception in thread \"main\" IllegalStateException: Failed to execute ApplicationRunner\n";

// The line printed before a directory entry is screened.
inline std::string nameLine(const std::string& name) {
  return kYellow + "Initiating sanctions screening for: " + kCyan + name + kReset + "\n";
}

// One result line of a screened value.
inline std::string resultLine(const std::string& msgId, const std::string& list, const std::string& value,
                              int hitCount) {
  return kYellow + "msgId: " + kCyan + msgId + kYellow + " | query: " + kCyan + "[" + list + ": " + value + "]" +
         kYellow + " | hit count: " + kCyan + std::to_string(hitCount) + kReset + "\n";
}

inline const std::string kWarning = kRed + "WARNING >> sanctions detected\n" + kReset + "\n";
inline const std::string kAllClear = kGreen + "OK >> no sanctions detected \n" + kReset + "\n";

// A pacs.008 message: debtor and creditor names (`Nm`) and their countries (`Ctry`), each
// party with its own postal address so document order is Nm, Ctry, Nm, Ctry, ...
struct Party {
  std::string name;
  std::string country;
};

inline std::string pacs008(const std::string& msgId, const std::vector<Party>& parties,
                           const std::string& extra = "") {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pacs.008.001.08\">\n"
      "  <FIToFICstmrCdtTrf>\n"
      "    <GrpHdr><MsgId>" +
      msgId +
      "</MsgId><NbOfTxs>1</NbOfTxs></GrpHdr>\n"
      "    <CdtTrfTxInf>\n";
  const char* roles[] = {"Dbtr", "Cdtr", "UltmtDbtr", "UltmtCdtr"};
  for (std::size_t i = 0; i < parties.size() && i < 4; ++i) {
    xml += std::string("      <") + roles[i] + "><Nm>" + parties[i].name + "</Nm><PstlAdr><Ctry>" +
           parties[i].country + "</Ctry></PstlAdr></" + roles[i] + ">\n";
  }
  xml += extra;
  xml += "    </CdtTrfTxInf>\n  </FIToFICstmrCdtTrf>\n</Document>\n";
  return xml;
}

// The lines a message screened with the built-in field lists gives, names before countries,
// with the hit count the service gives each value; then the verdict.
inline std::string screenedOutput(const std::string& fileName, const std::string& msgId,
                                  const std::vector<Party>& parties, const std::map<std::string, int>& hits) {
  auto count = [&](const std::string& value) {
    auto it = hits.find(value);
    return it == hits.end() ? 0 : it->second;
  };
  std::string out = nameLine(fileName);
  bool detected = false;
  for (const Party& p : parties) {
    out += resultLine(msgId, "wholename", p.name, count(p.name));
    detected = detected || count(p.name) >= 1;
  }
  for (const Party& p : parties) {
    out += resultLine(msgId, "countryCode", p.country, count(p.country));
    detected = detected || count(p.country) >= 1;
  }
  return out + (detected ? kWarning : kAllClear);
}

// The names of a directory's entries in the order the file system lists them.
inline std::vector<std::string> listingOrder(const fs::path& directory) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(directory.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  return names;
}

// Renames the entry `name` of `directory` until the file system lists it neither first nor
// last, so that entries come both before and after it; returns its name then.
inline std::string moveIntoMiddle(const fs::path& directory, const std::string& name) {
  std::string current = name;
  for (int attempt = 0; attempt < 200; ++attempt) {
    std::vector<std::string> order = listingOrder(directory);
    if (order.size() >= 3 && order.front() != current && order.back() != current) return current;
    std::string next = "x" + std::to_string(attempt) + "-" + name;
    fs::rename(directory / current, directory / next);
    current = next;
  }
  ADD_FAILURE() << "the file system keeps listing " << name << " at an end";
  return current;
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// An answer of the service: the stand-in's export and the given hit count and hits.
inline std::string answerJson(int hitCount, const std::vector<std::string>& hitXml = {}) {
  std::string sanctions;
  for (std::size_t i = 0; i < hitXml.size(); ++i) {
    sanctions += (i ? "," : "") + std::string("{\"id\":") + std::to_string(100 + i) + ",\"xml\":\"" + hitXml[i] +
                 "\"}";
  }
  return "{\"provider\":\"scripted\",\"hitCount\":" + std::to_string(hitCount) +
         ",\"export\":{\"globalFileId\":7,\"generationDate\":\"2024-10-01T12:00:00+02:00\","
         "\"description\":\"Scripted list\"},\"sanctions\":[" +
         sanctions + "]}";
}

// The JSON body the program sends for one query.
inline std::string requestJson(const std::string& searchParam, const std::string& searchValue) {
  return "{\"searchParam\":\"" + searchParam + "\",\"searchValue\":\"" + searchValue + "\"}";
}

// The value of `"searchValue":"..."` in a raw request, or empty.
inline std::string searchValueOf(const std::string& rawRequest) {
  std::string body = tolva::test::parseRequest(rawRequest).body;
  const std::string marker = "\"searchValue\":\"";
  std::size_t start = body.find(marker);
  if (start == std::string::npos) return {};
  start += marker.size();
  return body.substr(start, body.find('"', start) - start);
}

class ProgramFixture : public ::testing::Test {
 protected:
  ProgramFixture() { fs::create_directories(home()); fs::create_directories(work()); }

  fs::path home() const { return temp_.path() / "home"; }
  fs::path work() const { return temp_.path() / "work"; }

  // The environment of a run: a home, a UTF-8 locale, a plain terminal and, unless told
  // otherwise, the key in TOLVA_API_KEY; `extra` entries are added or replace these.
  std::map<std::string, std::string> environment(const std::map<std::string, std::string>& extra = {},
                                                 bool withKey = true) const {
    std::map<std::string, std::string> env{{"HOME", home().string()}, {"LANG", "C.UTF-8"}, {"TERM", "dumb"}};
    if (withKey) env["TOLVA_API_KEY"] = kApiKey;
    for (const auto& [name, value] : extra) env[name] = value;
    return env;
  }

  // The options of a run in the working directory with the usual environment; without
  // `input`, standard input stays open for a conversation.
  ProcessOptions options(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                         std::optional<std::string> input = std::string()) const {
    ProcessOptions o;
    o.args = args;
    o.environment = env;
    o.workingDirectory = work().string();
    o.input = std::move(input);
    return o;
  }

  // Runs the program in the working directory, with `input` on standard input, and checks
  // that the key shows nowhere.
  ProcessResult run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
                    const std::string& input = "") {
    ProcessResult result = ProcessRunner::run(TOLVA_CLI_TEST_BINARY, options(args, env, input));
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.out.find(kApiKey), std::string::npos) << "the key shows on standard output";
    EXPECT_EQ(result.err.find(kApiKey), std::string::npos) << "the key shows on standard error";
    return result;
  }
  ProcessResult run(const std::vector<std::string>& args) { return run(args, environment()); }

  // Starts the scripted service on the port the test program talks to.
  tolva::test::TestServer& startService() {
    service_.reset();  // the port is free again before the next service binds it
    const std::string ca = tolva::test::testCaDir();
    service_ = std::make_unique<tolva::test::TestServer>(ca + "/server.pem", ca + "/server.key", TOLVA_TEST_PORT);
    return *service_;
  }

  // Starts the scripted service answering every query with the hit count that `hits` gives
  // its value (0 for any other), and with `failing` values answered by status 500.
  tolva::test::TestServer& startScreeningService(std::map<std::string, int> hits,
                                                 std::vector<std::string> failing = {}) {
    tolva::test::TestServer& server = startService();
    server.setHandler([hits, failing](const std::string& raw) {
      std::string value = searchValueOf(raw);
      for (const std::string& f : failing) {
        if (f == value) {
          return tolva::test::TestServer::Reply{
              tolva::test::rawReply(500, "Internal Server Error", {{"Content-Length", "0"}}, ""), false};
        }
      }
      auto it = hits.find(value);
      return tolva::test::TestServer::Reply{tolva::test::jsonReply(answerJson(it == hits.end() ? 0 : it->second)),
                                            false};
    });
    return server;
  }

  // The queried values, in the order the service received them.
  std::vector<std::string> queriedValues() const {
    std::vector<std::string> values;
    for (const std::string& raw : service_->requests()) values.push_back(searchValueOf(raw));
    return values;
  }

  TempDirectory temp_{"tolva-e2e"};
  std::unique_ptr<tolva::test::TestServer> service_;
};

}  // namespace tolva::e2e
