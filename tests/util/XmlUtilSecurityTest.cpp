// Hostile XML: external entities and DTDs must add nothing and reach nothing, entity bombs
// must fail fast. The sample attacks are read in place from the directory given at
// configure time; the others are made here.
#include "util/XmlUtil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tolva {
namespace {

// How long a refused bomb may take. Sanitizer builds run several times slower, so they get
// more room; a bomb that really expanded would still take far longer than either.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
constexpr auto kQuickly = std::chrono::seconds(10);
#else
constexpr auto kQuickly = std::chrono::seconds(1);
#endif

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gives each test a directory of its own for the files that the XML refers to. The process id and
// the test name in its path keep parallel runs apart.
class XmlUtilSecurityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tolva-xml-security-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  // Runs after a failed assertion too, so the planted files do not pile up.
  void TearDown() override { fs::remove_all(dir_); }

  fs::path write(const std::string& name, const std::string& content) {
    fs::path path = dir_ / name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed out.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // The whole document written out, or the parse failure's message.
  std::string outcome(const std::string& text) {
    try {
      // Starts from the document node, so comments beside the root would show as well, while the
      // DOCTYPE is not written. The result is markup on success and begins with the word failed
      // otherwise, which lets tests check just the prefix.
      return xml_.nodeToString(xml_.parse(text).node());
    } catch (const XmlParseFailure& f) {
      return "failed: " + f.message().value_or("");
    }
  }

  fs::path dir_;
  std::ostringstream out_;
  std::ostringstream err_;
  Console console_{out_, err_};
  XmlUtil xml_{console_};
};

// A listening loopback socket that records whether anything connected.
class Listener {
 public:
  // Port 0 lets the system pick a free port, so parallel runs do not collide. The number is known
  // only after bind, hence the getsockname call, and it comes back in network byte order.
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 8);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~Listener() { ::close(fd_); }
  int port() const { return port_; }
  // Whether a connection is waiting, after waiting up to `ms`.
  bool connected(int ms) {
    // A listening socket becomes readable once a connection waits in its queue. The system
    // completes connections without an accept call, so one made before this call is still seen.
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Tries five ways to pull in a file: a general entity by file address, by plain path and by public
// identifier, a parameter entity, and an external DTD. In the last two the declaration of leak is
// never read. Because the document points to outside declarations, the unknown reference is not
// fatal there and simply adds nothing.
TEST_F(XmlUtilSecurityTest, ExternalEntityNamingALocalFileAddsNothing) {
  // The files really exist and hold the marker, so a parser that opened them would show it in the
  // result.
  const fs::path secret = write("secret.txt", "TOP-SECRET-CONTENT");
  const fs::path dtd = write("evil.dtd", "<!ENTITY leak \"TOP-SECRET-CONTENT\">");
  const std::string url = "file://" + secret.string();
  struct Case {
    std::string text;
    std::string written;
  } cases[] = {
      {"<!DOCTYPE a [<!ENTITY e SYSTEM \"" + url + "\">]><a>&e;</a>", "<a/>"},
      {"<!DOCTYPE a [<!ENTITY e SYSTEM \"" + secret.string() + "\">]><a>[&e;]</a>", "<a>[]</a>"},
      {"<!DOCTYPE a [<!ENTITY e PUBLIC \"-//x//y\" \"" + url + "\">]><a>&e;</a>", "<a/>"},
      {"<!DOCTYPE a [<!ENTITY % p SYSTEM \"file://" + dtd.string() + "\"> %p;]><a>&leak;</a>",
       "<a/>"},
      {"<!DOCTYPE a SYSTEM \"file://" + dtd.string() + "\"><a>&leak;</a>", "<a/>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(c.text), c.written) << c.text;
  }
  // Looks at the messages too, as file content could also surface in an error text.
  EXPECT_EQ(err_.str().find("TOP-SECRET"), std::string::npos);
  EXPECT_EQ(out_.str(), "");
}

TEST_F(XmlUtilSecurityTest, ExternalEntityNamingAnHttpAddressConnectsNowhere) {
  // Created before the parses and kept until the end, so it covers all three of them.
  Listener listener;
  const std::string url = "http://127.0.0.1:" + std::to_string(listener.port()) + "/x";
  EXPECT_EQ(outcome("<!DOCTYPE a [<!ENTITY e SYSTEM \"" + url + "\">]><a>&e;</a>"), "<a/>");
  EXPECT_EQ(outcome("<!DOCTYPE a SYSTEM \"" + url + "\"><a/>"), "<a/>");
  EXPECT_EQ(outcome("<!DOCTYPE a [<!ENTITY % p SYSTEM \"" + url + "\"> %p;]><a/>"), "<a/>");
  // One wait after the three parses is enough, because earlier connections stay queued.
  EXPECT_FALSE(listener.connected(300));
}

// Each level names the one below ten times. lol0 has 3 characters, lol1 has 30, and lol10 would
// have 3 times 10 to the 10th, about 30 GB. The parser has to give up long before that, which the
// limits on time and memory show.
TEST_F(XmlUtilSecurityTest, BillionLaughsFailsFastInLittleMemory) {
  std::string text = "<!DOCTYPE lolz [<!ENTITY lol0 \"lol\">";
  for (int i = 1; i <= 10; ++i) {
    text += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) text += "&lol" + std::to_string(i - 1) + ";";
    text += "\">";
  }
  text += "]><lolz>&lol10;</lolz>";

  // Taken right before the parse, because ru_maxrss is the peak of the whole process. Only growth
  // beyond the earlier peak counts.
  rusage before{};
  ::getrusage(RUSAGE_SELF, &before);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(xml_.parse(text), XmlParseFailure);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  rusage after{};
  ::getrusage(RUSAGE_SELF, &after);

  EXPECT_LT(elapsed, kQuickly);
  // Linux reports the peak in kilobytes, so the bound is 16 MB.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024) << "peak resident KB grew";
  const std::string line = err_.str();
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
}

fs::path attacks() { return fs::path(TOLVA_XML_ATTACKS_DIR); }

// Has to be a macro: GTEST_SKIP returns from the function it stands in, and from a helper it would
// not end the test.
#define SKIP_WITHOUT_ATTACKS()                                                             \
  if (std::string(TOLVA_XML_ATTACKS_DIR).empty()) {                                        \
    GTEST_SKIP() << "TOLVA_XML_ATTACKS_DIR is not set: configure with "                    \
                    "-DTOLVA_XML_ATTACKS_DIR=<directory of hostile samples> to run these"; \
  }

TEST_F(XmlUtilSecurityTest, SampleEntityLoopsAndBombsFail) {
  SKIP_WITHOUT_ATTACKS();
  for (const char* name : {"cyclic.xml", "quadratic.xml"}) {
    // The stream is shared by both rounds, and each must show exactly one line.
    err_.str("");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(outcome(readFile(attacks() / name)).rfind("failed: ", 0), 0u) << name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, kQuickly) << name;
    const std::string line = err_.str();
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << name << ": " << line;
  }
}

TEST_F(XmlUtilSecurityTest, SmallSampleBombIsRefusedOrExpandedExactly) {
  SKIP_WITHOUT_ATTACKS();
  // Three levels of eight: 640 characters. The parser's amplification limit may refuse it.
  std::string expanded;
  // Eight times eight gives 64 copies of the ten digits, which makes the 640 characters.
  for (int i = 0; i < 64; ++i) expanded += "1234567890";
  const std::string result = outcome(readFile(attacks() / "xmlbomb.xml"));
  EXPECT_TRUE(result.rfind("failed: ", 0) == 0 || result == "<bomb>" + expanded + "</bomb>")
      << result;
  // This smaller sample has no such choice: its entity must be expanded.
  EXPECT_EQ(outcome(readFile(attacks() / "xmlbomb2.xml")),
            "<root>text<bomb>1234567890</bomb><tag/></root>");
}

TEST_F(XmlUtilSecurityTest, SampleExternalEntitiesAndDtdAddNothing) {
  SKIP_WITHOUT_ATTACKS();
  EXPECT_EQ(outcome(readFile(attacks() / "external.xml")), "<root/>");
  EXPECT_EQ(outcome(readFile(attacks() / "external_file.xml")), "<root/>");
  EXPECT_EQ(outcome(readFile(attacks() / "dtd.xml")),
            "<html>\n    <head/>\n    <body>text</body>\n</html>");
  // Leaving an external entity unread is not an error, so no line may appear.
  EXPECT_EQ(err_.str(), "");
}

}  // namespace
}  // namespace tolva
