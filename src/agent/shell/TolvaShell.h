#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/console/Console.h"
#include "runtime/shell/CommandRegistration.h"

namespace tolva {

class MxAnalyser;
class TolvaClient;
class XmlUtil;

// The program's own shell commands: `screen mx` screens every entry of a directory as one
// payment message, `query api` sends one ad-hoc query and prints the answer.
class TolvaShell {
 public:
  explicit TolvaShell(Console& console = Console::process()) : console_(console) {}

  // Collaborators, set once by the injection step in this order; not owned.
  void setMxAnalyser(MxAnalyser* mxAnalyser) { mxAnalyser_ = mxAnalyser; }
  void setTolvaClient(TolvaClient* tolvaClient) { tolvaClient_ = tolvaClient; }
  // Required like the other two; no command reads it.
  void setXmlUtil(XmlUtil* xmlUtil) { xmlUtil_ = xmlUtil; }
  MxAnalyser* getMxAnalyser() const { return mxAnalyser_; }
  TolvaClient* getTolvaClient() const { return tolvaClient_; }
  XmlUtil* getXmlUtil() const { return xmlUtil_; }

  // `screen mx`: screens the directory's entries in listing order and stops at the first
  // failure, which it reports on standard error itself; only exhaustion escapes.
  // The directory is absent only when `--directory` was given without a word.
  // Returns false when it reported a failure.
  bool mxAnalyser(const std::optional<std::string>& directory);

  // `query api`: one query, then the export, the publication date, the hit count and every
  // hit's XML. Every failure leaves the command.
  void queryApi(const std::optional<std::string>& searchParam,
                const std::optional<std::string>& searchValue);

  // The shell registrations of the two commands, bound to this object: `screen mx`
  // (--directory, position 0, default ".") and `query api` (--searchParam, --searchValue,
  // mandatory, positions 0 and 1), no descriptions, group "Tolva Shell".
  std::vector<shell::CommandRegistration> commandRegistrations();

 private:
  Console& console_;
  MxAnalyser* mxAnalyser_ = nullptr;
  TolvaClient* tolvaClient_ = nullptr;
  XmlUtil* xmlUtil_ = nullptr;
};

}  // namespace tolva
