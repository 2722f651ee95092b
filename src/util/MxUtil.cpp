/*
 * Answers questions about an MX message by running XPath over its parsed document. Overloads
 * taking text parse it first and hand the document on, so each such call costs a new parse.
 * Failures from the owned XmlUtil pass through uncaught.
 */
#include "util/MxUtil.h"

#include <stdexcept>

namespace tolva {

namespace {

// Plain names match because parsing strips namespaces; an element written p:Document keeps that
// name and is not found.
const char* const kMsgIdPath = "//Document/FIToFICstmrCdtTrf/GrpHdr/MsgId";
const char* const kDocumentPath = "//Document[1]";

}  // namespace

MxUtil::MxUtil(std::unique_ptr<XmlUtil> xmlUtil) : xmlUtil_(std::move(xmlUtil)) {
  // Tests the member because the move has emptied the parameter.
  if (!xmlUtil_) throw std::invalid_argument("MxUtil needs an XmlUtil");
}

XmlDocument MxUtil::parse(const std::string& xml) { return xmlUtil_->parse(xml); }

std::string MxUtil::parseMsgId(const std::string& xml) { return parseMsgId(parse(xml)); }

std::string MxUtil::parseMsgId(const XmlDocument& message) {
  std::optional<XmlNode> msgId = xmlUtil_->evaluateXpathExpressionAsNode(message, kMsgIdPath);
  if (!msgId) throw MissingValueFailure();
  // An empty MsgId element gives an empty string, not a failure.
  return msgId->textContent().value_or(std::string());
}

std::string MxUtil::parseMxDocument(const std::string& xml) {
  return xmlUtil_->nodeToString(xmlUtil_->evaluateXpathExpressionAsNode(xml, kDocumentPath));
}

std::string MxUtil::parseMxType(const std::string& xml) { return parseMxType(parse(xml)); }

std::string MxUtil::parseMxType(const XmlDocument& message) {
  std::string schema = xmlUtil_->extractWrittenSchema(
      xmlUtil_->evaluateXpathExpressionAsNode(message, kDocumentPath));
  std::vector<std::string> pieces = splitDroppingTrailingEmpty(schema, '.');
  // Only a schema made entirely of dots gets here; "pacs" or "pacs." leaves one piece.
  if (pieces.empty()) throw IndexOutOfBoundsFailure("Index 0 out of bounds for length 0");
  if (pieces.size() == 1) throw IndexOutOfBoundsFailure("Index 1 out of bounds for length 1");
  // pacs.008.001.08 splits into four pieces; the first two give pacs008.
  return pieces[0] + pieces[1];
}

std::vector<std::optional<std::string>> MxUtil::parseValues(const std::string& xml,
                                                            const std::string& expression) {
  return parseValues(parse(xml), expression);
}

std::vector<std::optional<std::string>> MxUtil::parseValues(const XmlDocument& message,
                                                            const std::string& expression) {
  std::vector<std::optional<std::string>> values;
  // No match gives an empty list; a non-node result, such as count(//MsgId), throws XPathFailure.
  for (const XmlNode& node : xmlUtil_->evaluateXpathExpressionAsNodelist(message, expression)) {
    values.push_back(node.textContent());
  }
  return values;
}

}  // namespace tolva
