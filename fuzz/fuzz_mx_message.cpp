// The message path of a screening: type, identification, document and the values that XPath
// expressions select. Input: a message text, or an expression, a NUL byte and a message text.
#include <memory>
#include <sstream>
#include <string>

#include "FuzzInput.h"
#include "util/MxUtil.h"
#include "util/XmlUtil.h"

void tolva::fuzz::fuzzOne(std::string_view input) {
  using namespace tolva;
  auto [head, body] = fuzz::splitAtNul(input);
  const std::string xml(body);
  const std::string given(head);

  std::ostringstream out;
  std::ostringstream err;
  Console console(out, err);
  MxUtil mxUtil(std::make_unique<XmlUtil>(console));
  XmlUtil xmlUtil(console);

  // As a screening asks: one document, then the type, the identification and the values of
  // the built-in field lists and of the fuzzer's own expression when it gave one.
  fuzz::expectingFailures([&] {
    XmlDocument message = mxUtil.parse(xml);
    fuzz::expectingFailures([&] { mxUtil.parseMxType(message); });
    fuzz::expectingFailures([&] { mxUtil.parseMsgId(message); });
    for (const char* expression : {"//*/Ctry", "//*/Nm"}) {
      fuzz::expectingFailures([&] { mxUtil.parseValues(message, expression); });
    }
    if (!given.empty()) fuzz::expectingFailures([&] { mxUtil.parseValues(message, given); });
  });
  fuzz::expectingFailures([&] { mxUtil.parseMxDocument(xml); });
  fuzz::expectingFailures([&] { xmlUtil.extractSchema(xml); });
  if (!given.empty()) {
    fuzz::expectingFailures([&] { xmlUtil.nodeToString(xmlUtil.evaluateXpathExpressionAsNode(xml, given)); });
  }
}
