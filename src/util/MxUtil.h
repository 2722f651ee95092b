#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/XmlUtil.h"

namespace tolva {

// Reads what the screening needs from the text of one ISO 20022 (MX) message: its
// identification, its message type and the values an XPath expression selects. It keeps
// no tree: every operation parses the text again through its own XmlUtil. Not safe for
// concurrent calls.
class MxUtil {
 public:
  explicit MxUtil(std::unique_ptr<XmlUtil> xmlUtil);

  // The XML utility object this reader owns.
  const XmlUtil& getXmlUtil() const { return *xmlUtil_; }

  // The whole text content of the first pacs.008 group-header MsgId element; throws
  // MissingValueFailure when the text has none.
  std::string parseMsgId(const std::string& xml);

  // The text's first Document element written out as XML, or the empty text when there is
  // no Document element.
  std::string parseMxDocument(const std::string& xml);

  // The message type read from the first Document element's namespace, as "pacs008" for
  // urn:iso:std:iso:20022:tech:xsd:pacs.008.001.08.
  std::string parseMxType(const std::string& xml);

  // One entry per node the expression selects, in document order: the node's text content,
  // absent for the document node.
  std::vector<std::optional<std::string>> parseValues(const std::string& xml,
                                                      const std::string& expression);

 private:
  std::unique_ptr<XmlUtil> xmlUtil_;
};

}  // namespace tolva
