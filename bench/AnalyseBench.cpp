// The XML work of screening one message: the five parses that analyse() makes with the
// built-in settings (the type check's two, the identification, and one per field-list
// expression), on a pacs.008 of about 10 KB. The service calls are left out: they need a
// server, and their cost is the network's, not this code's.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "util/MxUtil.h"

namespace {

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
  for (int i = 0; text.size() < 10 * 1024 - 600; ++i) text += transaction(i);
  text += "</FIToFICstmrCdtTrf></Document>\n";
  return text;
}

void BM_ScreeningParsesOfOneMessage(benchmark::State& state) {
  std::ostringstream out, err;
  tolva::Console console(out, err);
  tolva::MxUtil mx(std::make_unique<tolva::XmlUtil>(console));
  const std::string text = message();
  std::size_t values = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(mx.parseMxType(text));
    benchmark::DoNotOptimize(mx.parseMsgId(text));
    values += mx.parseValues(text, "//*/Nm").size();
    values += mx.parseValues(text, "//*/Ctry").size();
  }
  benchmark::DoNotOptimize(values);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["message_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ScreeningParsesOfOneMessage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
