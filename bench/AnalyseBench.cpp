// Screening pacs.008 messages: the XML work of one 10 KB message (type check, identification,
// the two built-in field-list expressions) without service calls; the cost of each further
// expression that selects nothing, through analyse() on a 1.4 KB message (time over the number
// of expressions); and the whole of analyse() on the 10 KB message against a loopback
// responder that answers every query with no hit.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "agent/client/TolvaClient.h"
#include "agent/config/MxConfig.h"
#include "agent/service/MxAnalyser.h"
#include "util/MxUtil.h"

namespace {

// Builds one transaction with two Nm and two Ctry elements, so it adds four values for the
// benchmark's two expressions to find. The number i goes into the identifiers and both names, so
// names differ between transactions, while the countries stay DE and FR.
std::string transaction(int i) {
  const std::string n = std::to_string(i);
  return "<CdtTrfTxInf><PmtId><InstrId>INSTR-" + n + "</InstrId><EndToEndId>E2E-" + n +
         "</EndToEndId><UETR>8a562c67-ca16-48ba-b074-65581be6f0" + n +
         "</UETR></PmtId><IntrBkSttlmAmt Ccy=\"EUR\">1250.00</IntrBkSttlmAmt>"
         "<ChrgBr>SHAR</ChrgBr><Dbtr><Nm>Debtor Number " + n +
         "</Nm><PstlAdr><StrtNm>Main Street</StrtNm><TwnNm>Berlin</TwnNm><Ctry>DE</Ctry>"
         "</PstlAdr></Dbtr><DbtrAgt><FinInstnId><BICFI>DEUTDEFFXXX</BICFI></FinInstnId>"
         "</DbtrAgt><CdtrAgt><FinInstnId><BICFI>BNPAFRPPXXX</BICFI></FinInstnId></CdtrAgt>"
         "<Cdtr><Nm>Creditor Number " + n +
         "</Nm><PstlAdr><Ctry>FR</Ctry></PstlAdr></Cdtr></CdtTrfTxInf>\n";
}

std::string message() {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Document xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xmlns=\"urn:iso:std:iso:20022:tech:xsd:pacs.008.001.08\"><FIToFICstmrCdtTrf><GrpHdr>"
      "<MsgId>BENCH-MSG-1</MsgId><CreDtTm>2026-01-15T10:30:00</CreDtTm><NbOfTxs>16</NbOfTxs>"
      "<SttlmInf><SttlmMtd>CLRG</SttlmMtd></SttlmInf></GrpHdr>\n";
  // The limit is 10 * 1024 - 600 = 9640 bytes, tested before each append. A transaction takes
  // about 550 bytes and the closing tags 32, so the text ends above 9640 and below 10240. A longer
  // transaction would need a larger margin than 600 to keep that bound.
  for (int i = 0; text.size() < 10 * 1024 - 600; ++i) text += transaction(i);
  text += "</FIToFICstmrCdtTrf></Document>\n";
  return text;
}

// Runs `work` (which gives the number of values it read) on the 10 KB message.
template <class Work>
void onTheTenKilobyteMessage(benchmark::State& state, Work work) {
  std::ostringstream out, err;
  tolva::Console console(out, err);
  tolva::MxUtil mx(std::make_unique<tolva::XmlUtil>(console));
  const std::string text = message();
  std::size_t values = 0;
  for (auto _ : state) values += work(mx, text);
  benchmark::DoNotOptimize(values);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["message_bytes"] = static_cast<double>(text.size());
}

// The XML work of one screening: one parse, then the type check, the identification and
// the two built-in field-list expressions on that document.
void BM_XmlWorkOfOneMessage(benchmark::State& state) {
  onTheTenKilobyteMessage(state, [](tolva::MxUtil& mx, const std::string& text) {
    const tolva::XmlDocument document = mx.parse(text);
    benchmark::DoNotOptimize(mx.parseMxType(document));
    benchmark::DoNotOptimize(mx.parseMsgId(document));
    return mx.parseValues(document, "//*/Nm").size() + mx.parseValues(document, "//*/Ctry").size();
  });
}
BENCHMARK(BM_XmlWorkOfOneMessage)->Unit(benchmark::kMicrosecond);

// The same questions through the text operations, each of which parses the text anew.
void BM_TextOperationsOfOneMessage(benchmark::State& state) {
  onTheTenKilobyteMessage(state, [](tolva::MxUtil& mx, const std::string& text) {
    benchmark::DoNotOptimize(mx.parseMxType(text));
    benchmark::DoNotOptimize(mx.parseMsgId(text));
    return mx.parseValues(text, "//*/Nm").size() + mx.parseValues(text, "//*/Ctry").size();
  });
}
BENCHMARK(BM_TextOperationsOfOneMessage)->Unit(benchmark::kMicrosecond);

std::string exampleMessage() {
  std::ifstream in(std::string(TOLVA_SOURCE_DIR) + "/examples/messages/pacs008-clean.xml",
                   std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// An analyser with a reader of its own that writes to memory, over the given client and lists.
struct Screening {
  Screening(tolva::TolvaClient& client, tolva::MxConfig& config) {
    analyser.setTolvaClient(&client);
    analyser.setMxConfig(&config);
    analyser.setMxUtil(&mx);
  }

  // Screens the text once an iteration.
  void run(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
      analyser.analyse(text);
      out.str("");
    }
    state.counters["message_bytes"] = static_cast<double>(text.size());
  }

  std::ostringstream out, err;
  tolva::Console console{out, err};
  tolva::MxUtil mx{std::make_unique<tolva::XmlUtil>(console)};
  tolva::MxAnalyser analyser{console};
};

// analyse() with only expressions that select nothing: no service call is made, so the time
// is the XML work alone; its growth per expression is the cost of one more expression.
void BM_AnalyseExpressionsSelectingNothing(benchmark::State& state) {
  tolva::TolvaClient client(tolva::http::RestClient::Builder(), "http://127.0.0.1:9");
  tolva::MxConfig config;
  std::vector<std::string> expressions;
  for (int i = 0; i < state.range(0); ++i) expressions.push_back("//*/Absent" + std::to_string(i));
  config.getList().putAll({{"wholename", expressions}});
  const std::string text = exampleMessage();
  if (text.empty()) state.SkipWithError("examples/messages/pacs008-clean.xml not found");
  Screening(client, config).run(state, text);
  state.counters["expressions"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_AnalyseExpressionsSelectingNothing)
    ->Arg(0)
    ->Arg(8)
    ->Arg(64)
    ->Unit(benchmark::kMicrosecond);

// A plain-HTTP responder on 127.0.0.1 that answers each (chunked) query with no hit on one
// kept-alive connection at a time. Stops when destroyed.
class NoHitResponder {
 public:
  // The address leaves sin_port at zero, so the system picks a free port, which getsockname()
  // reads back for baseUrl(). The socket listens before the constructor returns, so a client may
  // connect even when the thread has not yet reached accept().
  NoHitResponder() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener_, 4);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  // The flag is set first, then shutting down the listener ends a blocked accept(), and join()
  // waits for serve() to return. A read() on an accepted connection is not woken by this: it ends
  // when the peer closes.
  ~NoHitResponder() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  void serve() {
    // Content-Length has to match the body, which is 14 bytes long; change both together.
    const std::string reply =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 14\r\n\r\n"
        "{\"hitCount\":0}";
    while (!stop_) {
      int conn = ::accept(listener_, nullptr, nullptr);
      if (conn < 0) return;
      std::string pending;
      char buf[8192];
      // One read may bring part of a query or more than one, so the bytes collect in pending until
      // an end marker is found.
      for (ssize_t n; (n = ::read(conn, buf, sizeof buf)) > 0;) {
        pending.append(buf, static_cast<std::size_t>(n));
        // Each query ends with the last, empty chunk.
        for (std::size_t end; (end = pending.find("\r\n0\r\n\r\n")) != std::string::npos;) {
          // The marker is 7 bytes: the line break that closes the last data chunk, a 0, and two
          // more line breaks. Bytes after it stay for the next query.
          pending.erase(0, end + 7);
          if (::write(conn, reply.data(), reply.size()) < 0) break;
        }
      }
      ::close(conn);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void BM_AnalyseOneMessage(benchmark::State& state) {
  // Declared first, so the client (and its kept-alive connection) is gone before it stops.
  NoHitResponder responder;
  tolva::TolvaClient client(tolva::http::RestClient::Builder(), responder.baseUrl());
  client.setApiKey("bench-api-key");
  tolva::MxConfig config;
  config.getList().putAll({{"wholename", {"//*/Nm"}}, {"countryCode", {"//*/Ctry"}}});
  Screening screening(client, config);
  const std::string text = message();
  const auto queries = screening.mx.parseValues(text, "//*/Nm").size() +
                       screening.mx.parseValues(text, "//*/Ctry").size();
  screening.run(state, text);
  state.counters["queries_per_message"] = static_cast<double>(queries);
}
BENCHMARK(BM_AnalyseOneMessage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
