/*
 * Screens one message from parsing to verdict. analyse parses the text once, then runs every
 * configured expression over that document and sends one query per selected value through the
 * client. Each answer is printed at once as a result line, and a single flag carries the hits to
 * the verdict at the end. All three collaborators must be set before analyse is called.
 */
#include "agent/service/MxAnalyser.h"

#include <optional>

#include "agent/client/TolvaClient.h"
#include "agent/config/MxConfig.h"
#include "dto/SanctionsQueryRequest.h"
#include "dto/SanctionsQueryResponse.h"
#include "runtime/console/Colors.h"
#include "runtime/console/TerminalText.h"
#include "runtime/failure/Failure.h"
#include "util/MxUtil.h"

namespace tolva {

namespace {

// The message's own texts, msgId and value, go through terminalText before they are printed. An
// absent value shows as null, and so does the text "null".
std::string resultLine(const std::string& msgId, const std::string& fieldList,
                       const std::optional<std::string>& value, std::int32_t hitCount) {
  std::string line;
  line += color::kYellow;
  line += "msgId: ";
  line += color::kCyan;
  line += terminalText(msgId);
  line += color::kYellow;
  line += " | query: ";
  line += color::kCyan;
  line += "[";
  line += fieldList;
  line += ": ";
  line += value ? terminalText(*value) : std::string("null");
  line += "]";
  line += color::kYellow;
  line += " | hit count: ";
  line += color::kCyan;
  line += std::to_string(hitCount);
  line += color::kReset;
  return line;
}

// The verdict's line feed stands before the reset, so the reset begins a line of its own.
std::string verdict(bool detected) {
  if (detected) {
    return std::string(color::kRed) + "WARNING >> sanctions detected" + "\n" + color::kReset;
  }
  return std::string(color::kGreen) + "OK >> no sanctions detected " + "\n" + color::kReset;
}

// Turns a collaborator that was not injected into a MissingValueFailure in place of a null
// dereference.
template <class T>
T& required(T* collaborator) {
  if (!collaborator) throw MissingValueFailure();
  return *collaborator;
}

}  // namespace

MxAnalyser::MxAnalyser(Console& console) : console_(&console) {}

void MxAnalyser::setTolvaClient(TolvaClient* tolvaClient) { tolvaClient_ = tolvaClient; }

void MxAnalyser::setMxConfig(MxConfig* mxConfig) { mxConfig_ = mxConfig; }

void MxAnalyser::setMxUtil(MxUtil* mxUtil) { mxUtil_ = mxUtil; }

void MxAnalyser::analyse(const std::string& xml) {
  // All three are checked before any parsing, so a missing one fails the call before a query is
  // sent or a line is printed.
  MxUtil& mxUtil = required(mxUtil_);
  MxConfig& mxConfig = required(mxConfig_);
  TolvaClient& tolvaClient = required(tolvaClient_);

  // One parse serves the whole screening; a text that is not well-formed fails here, first.
  const XmlDocument message = mxUtil.parse(xml);
  // Only a text from which a type can be read goes on; the type itself is not needed.
  mxUtil.parseMxType(message);
  const std::string msgId = mxUtil.parseMsgId(message);
  bool detected = false;

  for (const auto& [fieldList, expressions] : mxConfig.getList()) {
    for (const std::string& expression : expressions) {
      const std::vector<std::optional<std::string>> values =
          mxUtil.parseValues(message, expression);
      // Shared by all values of this expression: the search parameter stays, and each round
      // replaces the value.
      SanctionsQueryRequest request;
      request.setSearchParam(fieldList);
      for (const std::optional<std::string>& value : values) {
        // An absent value is not skipped; it is sent too, as a JSON null.
        request.setSearchValue(value);
        std::optional<SanctionsQueryResponse> response = tolvaClient.sanctionsQuery(request);
        // An empty answer is not counted as zero hits: it ends the screening, so no verdict can
        // rest on a value without a result.
        if (!response) throw MissingValueFailure();
        const std::int32_t hitCount = response->getHitCount();
        console_->println(resultLine(msgId, fieldList, value, hitCount));
        // Only ever set, never cleared: hit counts of 0, 2 and 0 still end in the warning.
        if (hitCount >= 1) detected = true;
      }
    }
  }
  console_->println(verdict(detected));
}

}  // namespace tolva
