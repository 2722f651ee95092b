#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/console/Console.h"
#include "runtime/failure/Failure.h"

// libxml2's tree types, kept out of this header.
struct _xmlDoc;
struct _xmlNode;
struct _xmlXPathContext;

namespace tolva {

// A text that is not well-formed XML. The message, line and column are those of the
// "[Fatal Error]" line the parser wrote to standard error just before.
class XmlParseFailure : public Failure {
 public:
  XmlParseFailure(std::string message, int line, int column)
      : Failure("SAXParseException", std::move(message)), line_(line), column_(column) {}

  int line() const { return line_; }
  int column() const { return column_; }

 private:
  int line_;
  int column_;
};

// An XPath expression that cannot be compiled or evaluated, or whose value is not a node set.
class XPathFailure : public Failure {
 public:
  explicit XPathFailure(std::string message)
      : Failure("XPathExpressionException", std::move(message)) {}
};

// A parsed document. Copies share the one tree, which lives as long as any copy of the
// document or any node taken from it.
class XmlNode;
class XmlDocument {
 public:
  explicit XmlDocument(std::shared_ptr<_xmlDoc> doc) : doc_(std::move(doc)) {}

  // The document node.
  XmlNode node() const;
  // The root element, or none.
  std::optional<XmlNode> rootElement() const;

  _xmlDoc* raw() const { return doc_.get(); }

 private:
  std::shared_ptr<_xmlDoc> doc_;
};

// One node of a parsed document. It keeps its document alive, so it can be held and used
// after the call that produced it has returned.
class XmlNode {
 public:
  enum class Kind {
    kElement,
    kAttribute,
    kText,
    kCData,
    kComment,
    kProcessingInstruction,
    kDocument,
    kNamespace,
    kOther
  };

  Kind kind() const { return kind_; }

  // The node's name: elements and attributes as written (prefix included), "#text",
  // "#cdata-section", "#comment", a processing instruction's target, "#document", and
  // "xmlns" or "xmlns:prefix" for a namespace node.
  std::string name() const;

  // The node's text content: for an element the text of every text node and CDATA section
  // below it, in document order; for an attribute its value; for text, CDATA and comments
  // their text; for a processing instruction its data; for a namespace node its address.
  // A document (and any other kind of node) has none.
  std::optional<std::string> textContent() const;

 private:
  friend class XmlUtil;
  friend class XmlDocument;
  XmlNode(std::shared_ptr<_xmlDoc> doc, _xmlNode* node, Kind kind)
      : doc_(std::move(doc)), node_(node), kind_(kind) {}

  std::shared_ptr<_xmlDoc> doc_;
  // For a namespace node: the element that carries the declaration.
  _xmlNode* node_;
  Kind kind_;
  // Namespace nodes are copies that die with the XPath result, so their data is kept here.
  std::string nsPrefix_;
  std::string nsUri_;
};

// The program's XML utility: parses XML texts into trees (namespace processing off, no
// external entity or DTD ever loaded), evaluates XPath 1.0 expressions on them, reads the
// root's schema and writes nodes out as XML text. Every operation that takes XML text
// parses it afresh; the operations that take a parsed document let one parse serve many
// questions. Each expression text is compiled once, on its first use, and the outcome
// (the compiled form, or the failure) is kept for the life of this object. Not safe for
// concurrent calls.
class XmlUtil {
 public:
  // Parse diagnostics go to `console`'s standard error.
  explicit XmlUtil(Console& console = Console::process());
  ~XmlUtil();
  XmlUtil(XmlUtil&&) noexcept;
  XmlUtil& operator=(XmlUtil&&) noexcept;

  // Parses the text (UTF-8; an encoding declaration in it changes nothing) into a new
  // document. A text that is not well-formed writes one "[Fatal Error] :line:column: message"
  // line to standard error and throws XmlParseFailure.
  XmlDocument parse(const std::string& xml);

  // The first node, in document order, that the expression selects in the parsed text, or
  // none. Throws XPathFailure for an invalid expression, an unbound prefix or a value that
  // is not a node set; an expression that failed to compile fails again, with the same text,
  // each time it is used.
  std::optional<XmlNode> evaluateXpathExpressionAsNode(const std::string& xml,
                                                       const std::string& expression);
  std::optional<XmlNode> evaluateXpathExpressionAsNode(const XmlDocument& document,
                                                       const std::string& expression);

  // Every node the expression selects in the parsed text, in document order. Fails as
  // evaluateXpathExpressionAsNode does.
  std::vector<XmlNode> evaluateXpathExpressionAsNodelist(const std::string& xml,
                                                         const std::string& expression);
  std::vector<XmlNode> evaluateXpathExpressionAsNodelist(const XmlDocument& document,
                                                         const std::string& expression);

  // The last ":"-separated piece of the value of the root element's first attribute, in
  // name order, whose name contains "xmlns". Throws MissingValueFailure when there is no
  // such attribute, IndexOutOfBoundsFailure when the value holds ":" characters only.
  std::string extractSchema(const std::string& xml);

  // What extractSchema(nodeToString(node)) gives, with the same failures: for an element it
  // is read from the declarations and attributes the element would be written out with,
  // without writing and parsing it again.
  std::string extractWrittenSchema(const std::optional<XmlNode>& node);

  // The node and everything below it written out as XML: no declaration, no indentation.
  // No node gives the empty text.
  std::string nodeToString(const std::optional<XmlNode>& node);

 private:
  struct CompiledExpression;

  const CompiledExpression& compiled(const std::string& expression);
  [[noreturn]] void failParse(const std::string& text, const std::string& message,
                              std::size_t offset);

  Console* console_;
  std::unique_ptr<_xmlXPathContext, void (*)(_xmlXPathContext*)> xpath_;
  std::unordered_map<std::string, std::unique_ptr<const CompiledExpression>> expressions_;
};

// Cuts `text` at every `separator` and drops the empty pieces at the end; a text without
// the separator is one piece, itself.
std::vector<std::string> splitDroppingTrailingEmpty(std::string_view text, char separator);

// Orders two UTF-8 texts by their UTF-16 code units.
bool utf16Less(std::string_view a, std::string_view b);

}  // namespace tolva
