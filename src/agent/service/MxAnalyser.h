#pragma once

#include <string>

#include "runtime/console/Console.h"

namespace tolva {

class MxConfig;
class MxUtil;
class TolvaClient;

// Screens one ISO 20022 (MX) message: checks its type, reads its identification, sends every
// value that each configured XPath expression selects to the screening service, prints one
// coloured result line per value and a verdict for the whole message. Its collaborators are
// set once by the component container, which owns them.
class MxAnalyser {
 public:
  // Result lines and verdicts go to `console`'s standard output.
  explicit MxAnalyser(Console& console = Console::process());

  // Injection, in this order, once at start-up.
  void setTolvaClient(TolvaClient* tolvaClient);
  void setMxConfig(MxConfig* mxConfig);
  void setMxUtil(MxUtil* mxUtil);
  TolvaClient* getTolvaClient() const { return tolvaClient_; }
  MxConfig* getMxConfig() const { return mxConfig_; }
  MxUtil* getMxUtil() const { return mxUtil_; }

  // Screens the message text. Catches nothing: the first failure ends the call, after the
  // result lines of the values already screened, and without a verdict.
  void analyse(const std::string& xml);

 private:
  Console* console_;
  TolvaClient* tolvaClient_ = nullptr;
  MxConfig* mxConfig_ = nullptr;
  MxUtil* mxUtil_ = nullptr;
};

}  // namespace tolva
