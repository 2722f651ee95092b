// The example messages that the demo screens must show what examples/README.md says they
// show against the stand-in's list.
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/Standin.h"

namespace tolva::test {
namespace {

std::string readExample(const std::string& name) {
  // Binary mode keeps the bytes as they are in the file. A file that cannot be opened fails the
  // test but does not stop it; the text is then empty.
  std::ifstream in(std::string(TOLVA_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool wellFormed(const std::string& text) {
  // No recovery option is given, so a document that is not well formed yields a null pointer.
  // Network access is off and the parser's own messages are silenced.
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "example.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  xmlFreeDoc(doc);
  return doc != nullptr;
}

// Every text between `open` and the next `close`, in order.
std::vector<std::string> between(const std::string& text, const std::string& open, const std::string& close) {
  std::vector<std::string> out;
  // For "<Nm>A</Nm><Nm>B</Nm>" this gives "A" and "B". An opening mark without a closing one ends
  // the search, keeping what was found so far.
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
    at += open.size();
    const std::size_t end = text.find(close, at);
    if (end == std::string::npos) break;
    out.push_back(text.substr(at, end - at));
  }
  return out;
}

// Hit counts of the names in `text`, in document order.
std::vector<int> hitCounts(const Standin& standin, const std::string& key, const std::string& text) {
  std::vector<int> counts;
  // The names are found by text search, not by the XML parser, so the broken message can be
  // queried too. They go into the JSON unescaped and must therefore hold no quotes or backslashes.
  for (const std::string& name : between(text, "<Nm>", "</Nm>")) {
    const StandinReply reply = postToStandin(
        standin.baseUrl() + "/sanctions/query", {"Authorization: ApiKey " + key, "Content-Type: application/json"},
        R"({"searchParam":"wholename","searchValue":")" + name + R"("})");
    EXPECT_EQ(reply.status, 200) << name;
    const std::vector<std::string> count = between(reply.body, R"("hitCount":)", ",");
    // A reply without a hit count is noted as -1, which no expected list contains, so the
    // comparison fails instead of the conversion throwing.
    counts.push_back(count.empty() ? -1 : std::stoi(count.front()));
  }
  return counts;
}

TEST(ExampleMessagesTest, EachMessageScreensAsDescribed) {
  const std::string key = "example-key";
  Standin standin(key, 0);
  struct Case {
    std::string file;
    bool wellFormed;
    std::string msgId;
    std::vector<int> hits;  // per Nm, document order
  };
  // In the first message the first name has no hits and the second has two, hence {0, 2}.
  const std::vector<Case> cases{
      {"messages/pacs008-listed-creditor.xml", true, "TOLVA-DEMO-20241001-0001", {0, 2}},
      {"messages/pacs008-clean.xml", true, "TOLVA-DEMO-20241001-0002", {0, 0}},
      {"broken/pacs008-not-well-formed.xml", false, "TOLVA-DEMO-20241001-0003", {1, 1}},
  };
  for (const Case& c : cases) {
    const std::string text = readExample(c.file);
    EXPECT_EQ(wellFormed(text), c.wellFormed) << c.file;
    EXPECT_NE(text.find(R"(<Document xmlns="urn:iso:std:iso:20022:tech:xsd:pacs.008.001.08">)"), std::string::npos)
        << c.file;
    // Comparing with a one-element list also proves that the message has a single MsgId.
    EXPECT_EQ(between(text, "<MsgId>", "</MsgId>"), std::vector<std::string>{c.msgId}) << c.file;
    EXPECT_EQ(hitCounts(standin, key, text), c.hits) << c.file;
  }
}

}  // namespace
}  // namespace tolva::test
