#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/XmlUtil.h"

namespace tolva {

// Reads what the screening needs from the text of one ISO 20022 (MX) message: its
// identification, its message type and the values an XPath expression selects. The text
// operations parse the text they are given, once each; a screening parses the message once
// (parse) and asks every question of that one document. It keeps no tree. Not safe for
// concurrent calls.
class MxUtil {
 public:
  explicit MxUtil(std::unique_ptr<XmlUtil> xmlUtil);

  // The XML utility object this reader owns.
  const XmlUtil& getXmlUtil() const { return *xmlUtil_; }

  // The message text as a document, for the operations below that take one. A text that is
  // not well-formed fails as XmlUtil::parse does.
  XmlDocument parse(const std::string& xml);

  // The whole text content of the first pacs.008 group-header MsgId element; throws
  // MissingValueFailure when the text has none.
  std::string parseMsgId(const std::string& xml);
  std::string parseMsgId(const XmlDocument& message);

  // The text's first Document element written out as XML, or the empty text when there is
  // no Document element.
  std::string parseMxDocument(const std::string& xml);

  // The message type read from the first Document element's namespace, as "pacs008" for
  // urn:iso:std:iso:20022:tech:xsd:pacs.008.001.08: the namespace that element is written
  // out with. Without a Document element it fails as the empty text fails to parse.
  std::string parseMxType(const std::string& xml);
  std::string parseMxType(const XmlDocument& message);

  // One entry per node the expression selects, in document order: the node's text content,
  // absent for the document node.
  std::vector<std::optional<std::string>> parseValues(const std::string& xml,
                                                      const std::string& expression);
  std::vector<std::optional<std::string>> parseValues(const XmlDocument& message,
                                                      const std::string& expression);

 private:
  std::unique_ptr<XmlUtil> xmlUtil_;
};

}  // namespace tolva
