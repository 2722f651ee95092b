/*
 * Runs MxAnalyser end to end against a local test server and compares the console text, the
 * request bodies and the failures. A test queues one reply for each value it expects to be
 * screened, calls analyse, then reads the captured streams and the server's recorded requests. The
 * analyser parses the message, takes its type and identification, walks the configured lists and
 * their expressions, queries the service once per selected value, and prints a verdict at the end.
 * Replies are used up in request order, so they must be queued before analyse and in the order of
 * the lists. One further test counts libxml2's memory to check that documents do not pile up.
 */
#include "agent/service/MxAnalyser.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <libxml/xmlmemory.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "agent/client/TolvaClient.h"
#include "agent/config/MxConfig.h"
#include "support/TestServer.h"
#include "util/MxUtil.h"

namespace tolva {
namespace {

using test::jsonReply;
using test::parseRequest;
using test::rawReply;
using test::TestServer;

const std::string kYellow = "\x1b[33m";
const std::string kCyan = "\x1b[36m";
const std::string kReset = "\x1b[0m";
// The colour reset follows the line break, so it stands on a line of its own before the final
// break.
const std::string kWarning = "\x1b[31mWARNING >> sanctions detected\n\x1b[0m\n";
const std::string kAllClear = "\x1b[32mOK >> no sanctions detected \n\x1b[0m\n";

// The text printed for one screened value. Without the colours, Bob with two hits in MSG-1 reads:
// msgId: MSG-1 | query: [wholename: Bob] | hit count: 2.
std::string line(const std::string& msgId, const std::string& list, const std::string& value,
                 const std::string& hitCount) {
  return kYellow + "msgId: " + kCyan + msgId + kYellow + " | query: " + kCyan + "[" + list +
         ": " + value + "]" + kYellow + " | hit count: " + kCyan + hitCount + kReset + "\n";
}

std::string hits(int count) { return jsonReply("{\"hitCount\":" + std::to_string(count) + "}"); }

std::string message(const std::string& msgId, const std::string& parties) {
  return "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pacs.008.001.08\"><FIToFICstmrCdtTrf>"
         "<GrpHdr><MsgId>" + msgId + "</MsgId></GrpHdr><CdtTrfTxInf>" + parties +
         "</CdtTrfTxInf></FIToFICstmrCdtTrf></Document>";
}

// MSG-1 with two names, Alice and Bob, and one country, DE.
const std::string kMessage = message(
    "MSG-1", "<Dbtr><Nm>Alice</Nm></Dbtr><Cdtr><Nm>Bob</Nm><PstlAdr><Ctry>DE</Ctry></PstlAdr></Cdtr>");

// Member order matters: client_ is built from the address of server_, console_ refers to the two
// streams, and mx_ and analyser_ are built on console_. Destruction runs in reverse, so the
// analyser goes before the objects it was given pointers to.
class MxAnalyserTest : public ::testing::Test {
 protected:
  MxAnalyserTest() : client_(http::RestClient::Builder(), server_.baseUrl()) {
    client_.setApiKey("test-api-key");
    useLists({{"wholename", {"//*/Nm"}}, {"countryCode", {"//*/Ctry"}}});
    analyser_.setTolvaClient(&client_);
    analyser_.setMxConfig(&config_);
    analyser_.setMxUtil(&mx_);
  }

  // Starts from an empty map, so the two lists set by the constructor do not mix with a test's
  // own. The analyser holds a pointer to config_, so the new lists apply from the next analyse
  // call.
  void useLists(std::vector<FieldListMap::Entry> lists) {
    config_.getList() = FieldListMap();
    config_.getList().putAll(std::move(lists));
  }

  // The bodies of the requests the service received, in order.
  std::vector<std::string> bodies() const {
    std::vector<std::string> result;
    for (const auto& raw : server_.requests()) result.push_back(parseRequest(raw).body);
    return result;
  }

  // The failure's text, kind and message.
  std::string analyseFailure(const std::string& xml) {
    // Catches Failure alone; any other exception passes through and fails the test. A normal
    // return is reported as a fixed text, which lets callers compare strings in both cases.
    try {
      analyser_.analyse(xml);
    } catch (const Failure& f) {
      return f.toString();
    }
    return "no failure";
  }

  TestServer server_;
  TolvaClient client_;
  MxConfig config_;
  std::ostringstream out_;
  std::ostringstream err_;
  Console console_{out_, err_};
  MxUtil mx_{std::make_unique<XmlUtil>(console_)};
  MxAnalyser analyser_{console_};
};

// One value with hits among three is enough for the warning, and the warning comes after all
// values, not right after Bob's line.
TEST_F(MxAnalyserTest, OneLinePerValueByFieldListThenWarning) {
  server_.enqueue(hits(0));
  server_.enqueue(hits(2));
  server_.enqueue(hits(0));
  analyser_.analyse(kMessage);
  EXPECT_EQ(out_.str(), line("MSG-1", "wholename", "Alice", "0") +
                            line("MSG-1", "wholename", "Bob", "2") +
                            line("MSG-1", "countryCode", "DE", "0") + kWarning);
  EXPECT_EQ(bodies(), std::vector<std::string>({
                          R"({"searchParam":"wholename","searchValue":"Alice"})",
                          R"({"searchParam":"wholename","searchValue":"Bob"})",
                          R"({"searchParam":"countryCode","searchValue":"DE"})",
                      }));
  EXPECT_EQ(err_.str(), "");
}

TEST_F(MxAnalyserTest, NoHitGivesTheAllClear) {
  for (int i = 0; i < 3; ++i) server_.enqueue(hits(0));
  analyser_.analyse(kMessage);
  EXPECT_EQ(out_.str(), line("MSG-1", "wholename", "Alice", "0") +
                            line("MSG-1", "wholename", "Bob", "0") +
                            line("MSG-1", "countryCode", "DE", "0") + kAllClear);
}

// The expected text is built by iterating the same map, so this test does not depend on the map's
// own ordering rule. The bic expression selects nothing in kMessage and adds neither a line nor a
// request, hence three replies for four expected queries at most.
TEST_F(MxAnalyserTest, VisitsFieldListsInTheMapsOrder) {
  useLists({{"countryCode", {"//*/Ctry"}}, {"wholename", {"//*/Nm"}}, {"bic", {"//BICFI"}}});
  std::string expected;
  for (const auto& [name, expressions] : config_.getList()) {
    if (name == "wholename") {
      expected += line("MSG-1", name, "Alice", "0") + line("MSG-1", name, "Bob", "0");
    } else if (name == "countryCode") {
      expected += line("MSG-1", name, "DE", "0");
    }
  }
  for (int i = 0; i < 3; ++i) server_.enqueue(hits(0));
  analyser_.analyse(kMessage);
  EXPECT_EQ(out_.str(), expected + kAllClear);
}

TEST_F(MxAnalyserTest, ExpressionsInListOrderValuesInDocumentOrder) {
  // The first expression gives Bob, the second gives Alice and Bob, so Bob is screened twice:
  // results are neither merged nor sorted across expressions.
  useLists({{"wholename", {"//Cdtr/Nm", "//*/Nm"}}});
  for (int i = 0; i < 3; ++i) server_.enqueue(hits(0));
  analyser_.analyse(kMessage);
  EXPECT_EQ(out_.str(), line("MSG-1", "wholename", "Bob", "0") +
                            line("MSG-1", "wholename", "Alice", "0") +
                            line("MSG-1", "wholename", "Bob", "0") + kAllClear);
  EXPECT_EQ(server_.requests().size(), 3u);
}

TEST_F(MxAnalyserTest, NothingSelectedMeansNoCallAndTheAllClear) {
  analyser_.analyse(message("MSG-2", "<Amt>1</Amt>"));
  EXPECT_EQ(out_.str(), kAllClear);
  EXPECT_TRUE(server_.requests().empty());
}

// The verdict looks for a count above zero, not for one that differs from zero.
TEST_F(MxAnalyserTest, NegativeCountIsPrintedAndIsNoDetection) {
  useLists({{"countryCode", {"//*/Ctry"}}});
  server_.enqueue(hits(-3));
  analyser_.analyse(kMessage);
  EXPECT_EQ(out_.str(), line("MSG-1", "countryCode", "DE", "-3") + kAllClear);
}

// The document node has no text value of its own. It is printed as null and sent as a JSON null,
// not as the string "null", and a hit on it still leads to the warning.
TEST_F(MxAnalyserTest, DocumentNodeGivesAnAbsentValue) {
  useLists({{"wholename", {"/"}}});
  server_.enqueue(hits(1));
  analyser_.analyse(kMessage);
  EXPECT_EQ(out_.str(), line("MSG-1", "wholename", "null", "1") + kWarning);
  EXPECT_EQ(bodies(), std::vector<std::string>({R"({"searchParam":"wholename","searchValue":null})"}));
}

TEST_F(MxAnalyserTest, RepeatedValuesAreQueriedEachTime) {
  // Ann is selected twice by the first expression and once by the second, which makes three
  // requests for the same value.
  useLists({{"wholename", {"//*/Nm", "//Dbtr/Nm"}}});
  const std::string twice = message("M", "<Dbtr><Nm>Ann</Nm></Dbtr><Cdtr><Nm>Ann</Nm></Cdtr>");
  for (int i = 0; i < 3; ++i) server_.enqueue(hits(0));
  analyser_.analyse(twice);
  EXPECT_EQ(out_.str(), line("M", "wholename", "Ann", "0") + line("M", "wholename", "Ann", "0") +
                            line("M", "wholename", "Ann", "0") + kAllClear);
  EXPECT_EQ(server_.requests().size(), 3u);
}

// Lines are printed as replies arrive, so the first two stay on the console. The verdict is
// printed only after the last value, so Bob's five hits give no warning once the third call has
// failed.
TEST_F(MxAnalyserTest, FailedThirdCallKeepsTwoLinesAndGivesNoVerdict) {
  server_.enqueue(hits(0));
  server_.enqueue(hits(5));
  server_.enqueue(rawReply(500, "Internal Server Error",
                           {{"Content-Type", "text/plain"}, {"Content-Length", "4"}}, "down"));
  EXPECT_NE(analyseFailure(kMessage), "no failure");
  EXPECT_EQ(out_.str(), line("MSG-1", "wholename", "Alice", "0") +
                            line("MSG-1", "wholename", "Bob", "5"));
  EXPECT_EQ(server_.requests().size(), 3u);
}

// A 204 reply has no body to take a count from. The line needs that count, so nothing is printed,
// and the remaining two values are not queried.
TEST_F(MxAnalyserTest, NoContentForTheFirstValuePrintsNothing) {
  server_.enqueue(rawReply(204, "No Content", {}, ""));
  EXPECT_THROW(analyser_.analyse(kMessage), MissingValueFailure);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(MxAnalyserTest, NotWellFormedFailsBeforeAnyCall) {
  EXPECT_THROW(analyser_.analyse("<Document>"), XmlParseFailure);
  // The text is 10 characters long, so column 11 is the position just past its end.
  EXPECT_EQ(err_.str(),
            "[Fatal Error] :1:11: XML document structures must start and end within the same "
            "entity.\n");
  EXPECT_EQ(out_.str(), "");
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(MxAnalyserTest, UnreadableTypeFailsBeforeAnyCall) {
  // Without a namespace there is no type to read. This failure writes nothing to the error stream;
  // the single line checked below comes from the second call.
  EXPECT_THROW(analyser_.analyse("<Document><FIToFICstmrCdtTrf/></Document>"), MissingValueFailure);
  EXPECT_THROW(analyser_.analyse("<AppHdr/>"), XmlParseFailure);
  EXPECT_EQ(err_.str(), "[Fatal Error] :1:1: Premature end of file.\n");
  EXPECT_EQ(out_.str(), "");
  EXPECT_TRUE(server_.requests().empty());
}

// The type is readable and Alice could be selected, but GrpHdr has no MsgId, so the failure comes
// before the first query.
TEST_F(MxAnalyserTest, MissingIdentificationFailsAfterTheTypeCheckWithoutACall) {
  const std::string noMsgId =
      "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pacs.008.001.08\"><FIToFICstmrCdtTrf>"
      "<GrpHdr/><CdtTrfTxInf><Dbtr><Nm>Alice</Nm></Dbtr></CdtTrfTxInf></FIToFICstmrCdtTrf>"
      "</Document>";
  EXPECT_THROW(analyser_.analyse(noMsgId), MissingValueFailure);
  EXPECT_EQ(out_.str(), "");
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(MxAnalyserTest, InvalidExpressionAfterScreenedValuesGivesNoVerdict) {
  // The second expression yields a number instead of nodes. It fails only when its turn comes,
  // after both names from the first expression have been queried and printed.
  useLists({{"wholename", {"//*/Nm", "count(//Nm)"}}});
  server_.enqueue(hits(0));
  server_.enqueue(hits(0));
  EXPECT_THROW(analyser_.analyse(kMessage), XPathFailure);
  EXPECT_EQ(out_.str(), line("MSG-1", "wholename", "Alice", "0") +
                            line("MSG-1", "wholename", "Bob", "0"));
}

TEST_F(MxAnalyserTest, WrongTypeFailsBeforeTheIdentification) {
  // Neither a type nor an identification: the type's failure comes first.
  EXPECT_EQ(analyseFailure("<Document xmlns=\"urn:pacs\"><FIToFICstmrCdtTrf><GrpHdr/>"
                           "</FIToFICstmrCdtTrf></Document>"),
            "ArrayIndexOutOfBoundsException: Index 1 out of bounds for length 1");
  // Parsing comes before the type check, so the stray x is what gets reported. It is the 26th
  // character: 17 for the Env element, 8 for the comment, then x.
  EXPECT_EQ(analyseFailure("<Env><Doc/></Env><!-- -->x"),
            "SAXParseException: Content is not allowed in trailing section.");
  EXPECT_EQ(err_.str(), "[Fatal Error] :1:26: Content is not allowed in trailing section.\n");
  EXPECT_EQ(out_.str(), "");
  EXPECT_TRUE(server_.requests().empty());
}

// The first expression screens Alice, the second fails, and the third is never reached, so a round
// uses exactly one reply. Two failing expressions over three rounds make the six requests checked
// at the end.
TEST_F(MxAnalyserTest, AFailingExpressionFailsAtItsFirstUseForEveryMessage) {
  // One that does not compile, one that compiles and selects no nodes.
  for (const std::string& failing : {std::string("//Nm["), std::string("count(//Nm)")}) {
    useLists({{"wholename", {"//Dbtr/Nm", failing, "//Cdtr/Nm"}}});
    std::string failure;
    for (int round = 0; round < 3; ++round) {
      out_.str("");
      server_.enqueue(hits(0));
      const std::string text = analyseFailure(kMessage);
      // A result of 0 from rfind with start 0 means that the text begins with this prefix.
      EXPECT_EQ(text.rfind("XPathExpressionException: ", 0), 0u) << text;
      EXPECT_NE(text.find(failing), std::string::npos) << text;
      if (round == 0) failure = text;
      // Later messages must fail with the same text as the first, so any state kept between calls
      // must not change the outcome.
      EXPECT_EQ(text, failure) << failing << ", message " << round;
      EXPECT_EQ(out_.str(), line("MSG-1", "wholename", "Alice", "0"));
    }
  }
  EXPECT_EQ(server_.requests().size(), 6u);
  EXPECT_EQ(err_.str(), "");
}

// The messages differ in identification, values and length, the last through i spaces between the
// parties, so anything carried over from an earlier message would show up. Odd messages get one
// hit on the creditor and end with the warning, even ones with the all-clear.
TEST_F(MxAnalyserTest, ManyMessagesInARowEachGiveTheirOwnValuesInOrder) {
  std::vector<std::string> expectedBodies;
  for (int i = 0; i < 25; ++i) {
    const std::string n = std::to_string(i);
    const std::string text =
        message("MSG-" + n, "<Dbtr><Nm>Debtor " + n + "</Nm></Dbtr>" + std::string(i, ' ') +
                                "<Cdtr><Nm>Creditor " + n + "</Nm><PstlAdr><Ctry>C" + n +
                                "</Ctry></PstlAdr></Cdtr>");
    server_.enqueue(hits(0));
    server_.enqueue(hits(i % 2));
    server_.enqueue(hits(0));
    out_.str("");
    analyser_.analyse(text);
    const std::string hitCount = std::to_string(i % 2);
    EXPECT_EQ(out_.str(), line("MSG-" + n, "wholename", "Debtor " + n, "0") +
                              line("MSG-" + n, "wholename", "Creditor " + n, hitCount) +
                              line("MSG-" + n, "countryCode", "C" + n, "0") +
                              (i % 2 ? kWarning : kAllClear));
    expectedBodies.push_back(R"({"searchParam":"wholename","searchValue":"Debtor )" + n + "\"}");
    expectedBodies.push_back(R"({"searchParam":"wholename","searchValue":"Creditor )" + n + "\"}");
    expectedBodies.push_back(R"({"searchParam":"countryCode","searchValue":"C)" + n + "\"}");
  }
  // The server keeps its requests across all rounds, so 75 bodies are compared here in one go.
  EXPECT_EQ(bodies(), expectedBodies);
}

// Counts the bytes libxml2 holds while it lives; libxml2's own allocator is put back after.
class LibxmlBytes {
 public:
  // Saves the current allocation functions before replacing them, so that the destructor can put
  // them back. Blocks allocated while counting may outlive this object and then go to the saved
  // free function, so both sets must work on the same C heap.
  LibxmlBytes() {
    xmlMemGet(&free_, &malloc_, &realloc_, &strdup_);
    live_ = 0;
    xmlMemSetup(countedFree, countedMalloc, countedRealloc, countedStrdup);
  }
  ~LibxmlBytes() { xmlMemSetup(free_, malloc_, realloc_, strdup_); }
  // A copy would restore the allocator a second time when destroyed, possibly while the first
  // object is still counting.
  LibxmlBytes(const LibxmlBytes&) = delete;
  LibxmlBytes& operator=(const LibxmlBytes&) = delete;

  // Bytes allocated since the start less bytes freed (blocks from before count when freed).
  long long live() const { return live_; }

 private:
  static void* countedMalloc(size_t size) {
    void* p = std::malloc(size);
    // Counts the usable size of the block, which can exceed the requested size. Since freeing
    // measures the same way, a matched pair adds up to zero.
    if (p) live_ += static_cast<long long>(malloc_usable_size(p));
    return p;
  }
  static void* countedRealloc(void* p, size_t size) {
    // The old size must be read before realloc, which may release the block. If realloc fails, the
    // old block stays allocated and the count is left unchanged.
    const long long before = p ? static_cast<long long>(malloc_usable_size(p)) : 0;
    void* q = std::realloc(p, size);
    if (q) live_ += static_cast<long long>(malloc_usable_size(q)) - before;
    return q;
  }
  static void countedFree(void* p) {
    if (p) live_ -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
  }
  // Allocates through countedMalloc, so the copy, including its terminating zero, is counted like
  // any other block.
  static char* countedStrdup(const char* s) {
    const std::size_t size = std::strlen(s) + 1;
    auto* p = static_cast<char*>(countedMalloc(size));
    if (p) std::memcpy(p, s, size);
    return p;
  }

  // Static because libxml2 calls plain functions without a context argument. Two counters alive at
  // once would therefore share and reset the same total.
  static inline long long live_ = 0;
  xmlFreeFunc free_;
  xmlMallocFunc malloc_;
  xmlReallocFunc realloc_;
  xmlStrdupFunc strdup_;
};

TEST_F(MxAnalyserTest, HoldsOneMessageDocumentAtATime) {
  // Expressions that select nothing: no service call, only the XML work.
  useLists({{"wholename", {"//*/Absent", "//Dbtr/Absent"}}, {"countryCode", {"//*/None"}}});
  std::string parties;
  for (int i = 0; i < 40; ++i) {
    parties += "<Cdtr><Nm>Creditor " + std::to_string(i) + "</Nm></Cdtr>";
  }
  const std::string text = message("MSG-1", parties);
  LibxmlBytes bytes;
  // Two runs come before the baseline is taken, so memory that is allocated once and then kept
  // does not count as growth.
  analyser_.analyse(text);
  analyser_.analyse(text);
  const long long settled = bytes.live();
  for (int i = 0; i < 30; ++i) analyser_.analyse(text);
  // Measures one parsed document. The difference is computed while held is still alive, since
  // locals are destroyed only after the return value has been evaluated.
  const long long oneDocument = [&] {
    const long long before = bytes.live();
    const XmlDocument held = mx_.parse(text);
    return bytes.live() - before;
  }();
  // A zero would mean that the counter sees no libxml2 allocations, and the comparison below would
  // then prove nothing.
  ASSERT_GT(oneDocument, 0);
  // The limit is the size of one document, so keeping even one more of the 30 would reach it.
  EXPECT_LT(bytes.live() - settled, oneDocument) << "after 30 more messages";
  EXPECT_TRUE(server_.requests().empty());
}

// The spaces around the identification are kept, not trimmed.
TEST_F(MxAnalyserTest, IdentificationIsShownExactlyAsRead) {
  useLists({{"countryCode", {"//*/Ctry"}}});
  server_.enqueue(hits(0));
  analyser_.analyse(message(" MSG 7 ", "<Cdtr><PstlAdr><Ctry>DE</Ctry></PstlAdr></Cdtr>"));
  EXPECT_EQ(out_.str(), line(" MSG 7 ", "countryCode", "DE", "0") + kAllClear);
}

// The first message ends with a detection; the second, with zero hits, must not inherit it.
TEST_F(MxAnalyserTest, EachMessageStartsWithAFreshVerdict) {
  useLists({{"countryCode", {"//*/Ctry"}}});
  server_.enqueue(hits(1));
  server_.enqueue(hits(0));
  analyser_.analyse(kMessage);
  out_.str("");
  analyser_.analyse(kMessage);
  EXPECT_EQ(out_.str(), line("MSG-1", "countryCode", "DE", "0") + kAllClear);
}

// None of the setters is called here. The message itself is valid, so the failure comes from the
// absent collaborators, and it comes before any output.
TEST(MxAnalyserWithoutCollaboratorsTest, FailsWithTheMissingValueFailure) {
  std::ostringstream out, err;
  Console console(out, err);
  MxAnalyser analyser(console);
  EXPECT_THROW(analyser.analyse(kMessage), MissingValueFailure);
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace tolva
