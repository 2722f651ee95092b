#include "util/XmlUtil.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <climits>
#include <map>
#include <mutex>

#include "runtime/console/TerminalText.h"

namespace tolva {

namespace {

const char* const kPrematureEnd = "Premature end of file.";
const char* const kPrologContent = "Content is not allowed in prolog.";
const char* const kUnbalanced = "XML document structures must start and end within the same entity.";
const char* const kTrailingContent = "Content is not allowed in trailing section.";
const char* const kTrailingMarkup =
    "The markup in the document following the root element must be well-formed.";

std::string str(const xmlChar* text) {
  return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

const xmlChar* xml(const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }

// libxml2's message as one line: its line breaks become spaces, none is left at the end.
std::string oneLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\r', ' ');
  return text;
}

// External entities and DTDs are never read: whatever they name, they load as empty text.
xmlParserInputPtr loadNothing(const char*, const char*, xmlParserCtxtPtr ctxt) {
  return xmlNewStringInputStream(ctxt, reinterpret_cast<const xmlChar*>(""));
}

void initialiseLibxml() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(loadNothing);
  });
}

// What one parse learned from libxml2's diagnostics.
struct ParseState {
  xmlParserCtxtPtr main = nullptr;
  bool fatal = false;
  int code = 0;
  std::string message;
  std::size_t offset = 0;
  int depth = 0;
  int state = 0;
  int inSubset = 0;
  // Prefixes declared with an empty address on the start tag being read: libxml2 drops such
  // declarations, a parser without namespace processing keeps them.
  std::vector<std::string> emptyDeclarations;
};

thread_local ParseState* tParse = nullptr;

void silentGeneric(void*, const char*, ...) {}

void onParseDiagnostic(void*, xmlErrorPtr error) {
  ParseState* st = tParse;
  if (!st || !error || st->fatal) return;
  // Namespace processing is off: libxml2's namespace complaints do not apply.
  if (error->domain == XML_FROM_NAMESPACE) {
    // libxml2 reports a prefix bound to the empty address under a general code.
    if (error->str1 && error->message &&
        std::string_view(error->message).find("Empty XML namespace") != std::string_view::npos) {
      st->emptyDeclarations.emplace_back(error->str1);
    }
    return;
  }
  // Recoverable errors and warnings do not stop the parse and are not reported.
  if (error->level != XML_ERR_FATAL) return;
  st->fatal = true;
  st->code = error->code;
  st->message = oneLine(str(reinterpret_cast<const xmlChar*>(error->message)));
  // Positions are taken from the document's own input, also while an entity is being read.
  xmlParserCtxtPtr ctxt = st->main;
  if (ctxt && ctxt->inputNr > 0 && ctxt->inputTab[0]) {
    xmlParserInputPtr in = ctxt->inputTab[0];
    st->offset = static_cast<std::size_t>(in->consumed) +
                 static_cast<std::size_t>(in->cur - in->base);
    st->depth = ctxt->nameNr;
    st->state = ctxt->instate;
    st->inSubset = ctxt->inSubset;
  }
}

// Routes every libxml2 diagnostic of this thread to `handler` while it lives, so that the
// library itself prints nothing.
class DiagnosticScope {
 public:
  explicit DiagnosticScope(xmlStructuredErrorFunc handler, void* data)
      : oldStructured_(xmlStructuredError),
        oldStructuredData_(xmlStructuredErrorContext),
        oldGeneric_(xmlGenericError),
        oldGenericData_(xmlGenericErrorContext) {
    xmlSetStructuredErrorFunc(data, handler);
    xmlSetGenericErrorFunc(nullptr, silentGeneric);
  }
  ~DiagnosticScope() {
    xmlSetStructuredErrorFunc(oldStructuredData_, oldStructured_);
    xmlSetGenericErrorFunc(oldGenericData_, oldGeneric_);
  }
  DiagnosticScope(const DiagnosticScope&) = delete;
  DiagnosticScope& operator=(const DiagnosticScope&) = delete;

 private:
  xmlStructuredErrorFunc oldStructured_;
  void* oldStructuredData_;
  xmlGenericErrorFunc oldGeneric_;
  void* oldGenericData_;
};

// Line and column (from 1) of a byte offset; columns count UTF-16 code units, and "\r\n",
// "\r" and "\n" each end a line.
std::pair<int, int> positionOf(const std::string& text, std::size_t offset) {
  int line = 1;
  int column = 1;
  offset = std::min(offset, text.size());
  for (std::size_t i = 0; i < offset; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++line;
      column = 1;
    } else if (c == '\r') {
      if (i + 1 < offset && text[i + 1] == '\n') ++i;
      ++line;
      column = 1;
    } else if ((c & 0xC0) == 0x80) {
      // continuation byte: counted with its lead byte
    } else if (c >= 0xF0) {
      column += 2;
    } else {
      ++column;
    }
  }
  return {line, column};
}

struct Fault {
  std::string message;
  std::size_t offset;
};

// The message and place of a parse's first fatal error, in the terms the program reports.
Fault describeFault(const ParseState& st, const std::string& text) {
  const std::size_t end = text.size();
  if (st.code == XML_ERR_DOCUMENT_EMPTY) {
    if (st.offset >= end) return {kPrematureEnd, end};
    return {kPrologContent, st.offset};
  }
  if (st.code == XML_ERR_DOCUMENT_END && st.offset < end) {
    return {text[st.offset] == '<' ? kTrailingMarkup : kTrailingContent, st.offset};
  }
  const bool inRootElement =
      st.depth > 0 ||
      (st.inSubset == 0 && (st.state == XML_PARSER_CONTENT || st.state == XML_PARSER_START_TAG ||
                            st.state == XML_PARSER_ATTRIBUTE_VALUE));
  if (st.offset >= end && inRootElement) return {kUnbalanced, end};
  std::string message = st.message.empty() ? std::string("The text is not well-formed XML.")
                                           : st.message;
  return {message, st.offset};
}

std::u16string toUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    std::size_t len;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c >> 5) == 0x6) {
      cp = c & 0x1F;
      len = 2;
    } else if ((c >> 4) == 0xE) {
      cp = c & 0x0F;
      len = 3;
    } else {
      cp = c & 0x07;
      len = 4;
    }
    for (std::size_t k = 1; k < len && i + k < s.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string declarationName(const xmlNs* ns) {
  return ns->prefix ? "xmlns:" + str(ns->prefix) : std::string("xmlns");
}

// Puts an element's attributes and namespace declarations into name order.
void sortAttributes(xmlNodePtr element) {
  if (element->properties && element->properties->next) {
    std::vector<xmlAttrPtr> attrs;
    for (xmlAttrPtr a = element->properties; a; a = a->next) attrs.push_back(a);
    std::stable_sort(attrs.begin(), attrs.end(), [](xmlAttrPtr x, xmlAttrPtr y) {
      return utf16Less(str(x->name), str(y->name));
    });
    for (std::size_t i = 0; i < attrs.size(); ++i) {
      attrs[i]->prev = i ? attrs[i - 1] : nullptr;
      attrs[i]->next = i + 1 < attrs.size() ? attrs[i + 1] : nullptr;
    }
    element->properties = attrs.front();
  }
  if (element->nsDef && element->nsDef->next) {
    std::vector<xmlNsPtr> decls;
    for (xmlNsPtr n = element->nsDef; n; n = n->next) decls.push_back(n);
    std::stable_sort(decls.begin(), decls.end(), [](xmlNsPtr x, xmlNsPtr y) {
      return utf16Less(declarationName(x), declarationName(y));
    });
    for (std::size_t i = 0; i < decls.size(); ++i) {
      decls[i]->next = i + 1 < decls.size() ? decls[i + 1] : nullptr;
    }
    element->nsDef = decls.front();
  }
}

// Gives the element just built, and its attributes, the names they were written with and no
// namespace, as a parser without namespace processing builds them. Declarations stay.
void nameAsWritten(xmlNodePtr element, const xmlChar* localname, const xmlChar* prefix,
                   int nbAttributes, const xmlChar** attributes, ParseState& st) {
  if (prefix) xmlNodeSetName(element, xml(str(prefix) + ":" + str(localname)));
  element->ns = nullptr;
  // The start tag's attributes come as (local name, prefix, address, value, end) each.
  std::vector<bool> used(static_cast<std::size_t>(std::max(nbAttributes, 0)));
  auto take = [&](const xmlChar* local, const xmlChar* writtenPrefix) -> const xmlChar* {
    for (int i = 0; i < nbAttributes; ++i) {
      const xmlChar** at = attributes + 5 * i;
      if (used[i] || !at[1] || !xmlStrEqual(at[0], local)) continue;
      if (writtenPrefix && !xmlStrEqual(at[1], writtenPrefix)) continue;
      if (!writtenPrefix && !at[2]) continue;
      used[i] = true;
      return at[1];
    }
    return nullptr;
  };
  for (xmlAttrPtr a = element->properties; a; a = a->next) {
    if (a->ns && a->ns->prefix) take(a->name, a->ns->prefix);
  }
  for (xmlAttrPtr a = element->properties; a; a = a->next) {
    const xmlChar* written = nullptr;
    if (a->ns && a->ns->prefix) {
      written = a->ns->prefix;
    } else if (!a->ns) {
      // Inside an entity libxml2 cannot see a prefix declared around the reference and keeps
      // the local name only; the start tag still tells the prefix.
      written = take(a->name, nullptr);
    }
    if (written) {
      xmlNodeSetName(reinterpret_cast<xmlNodePtr>(a), xml(str(written) + ":" + str(a->name)));
    }
    a->ns = nullptr;
  }
  // Declarations without an address are libxml2's stand-ins for prefixes it could not find.
  for (xmlNsPtr* link = &element->nsDef; *link;) {
    if ((*link)->href) {
      link = &(*link)->next;
      continue;
    }
    xmlNsPtr standIn = *link;
    *link = standIn->next;
    standIn->next = nullptr;
    xmlFreeNs(standIn);
  }
  for (const std::string& p : st.emptyDeclarations) {
    xmlNewNs(element, reinterpret_cast<const xmlChar*>(""), xml(p));
  }
  st.emptyDeclarations.clear();
  sortAttributes(element);
}

// Builds each element as libxml2 does, then names it as written.
void onStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                    int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int nbDefaulted,
                    const xmlChar** attributes) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  const int depth = ctxt->nodeNr;
  xmlSAX2StartElementNs(ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes,
                        nbDefaulted, attributes);
  ParseState* st = tParse;
  if (st && ctxt->nodeNr > depth && ctxt->node && ctxt->node->type == XML_ELEMENT_NODE) {
    nameAsWritten(ctxt->node, localname, prefix, nbAttributes, attributes, *st);
  }
}

// A reference left in the tree names an entity that was never read (every other one has
// been replaced by its text): it adds nothing.
void dropUnreadEntityReferences(xmlNodePtr node) {
  while (node) {
    xmlNodePtr current = node;
    node = node->next;
    if (current->type == XML_ENTITY_REF_NODE) {
      xmlUnlinkNode(current);
      xmlFreeNode(current);
    } else if (current->type == XML_ELEMENT_NODE) {
      dropUnreadEntityReferences(current->children);
    }
  }
}

XmlNode::Kind kindOf(xmlElementType type) {
  switch (type) {
    case XML_ELEMENT_NODE:
      return XmlNode::Kind::kElement;
    case XML_ATTRIBUTE_NODE:
      return XmlNode::Kind::kAttribute;
    case XML_TEXT_NODE:
      return XmlNode::Kind::kText;
    case XML_CDATA_SECTION_NODE:
      return XmlNode::Kind::kCData;
    case XML_COMMENT_NODE:
      return XmlNode::Kind::kComment;
    case XML_PI_NODE:
      return XmlNode::Kind::kProcessingInstruction;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
      return XmlNode::Kind::kDocument;
    case XML_NAMESPACE_DECL:
      return XmlNode::Kind::kNamespace;
    default:
      return XmlNode::Kind::kOther;
  }
}

std::string attributeValue(xmlAttrPtr attr) {
  xmlChar* value = xmlNodeListGetString(attr->doc, attr->children, 1);
  std::string out = str(value);
  xmlFree(value);
  return out;
}

void appendTextBelow(const xmlNode* node, std::string& out) {
  for (const xmlNode* c = node->children; c; c = c->next) {
    if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
      out += str(c->content);
    } else if (c->type == XML_ELEMENT_NODE) {
      appendTextBelow(c, out);
    }
  }
}

// --- writing nodes out -------------------------------------------------------------------

// Escapes what XML requires; attribute values also keep their quotes and white space.
void escape(std::string_view text, bool attribute, std::string& out) {
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '&': out += "&amp;"; continue;
      case '\r': out += "&#13;"; continue;
      default: break;
    }
    if (attribute && c == '"') {
      out += "&quot;";
    } else if (attribute && c == '\n') {
      out += "&#10;";
    } else if (attribute && c == '\t') {
      out += "&#9;";
    } else {
      out += c;
    }
  }
}

void escapeText(std::string_view text, std::string& out) { escape(text, false, out); }
void escapeAttribute(std::string_view text, std::string& out) { escape(text, true, out); }

// The namespace bindings in force while writing: prefix ("" for the default) -> address.
using Bindings = std::map<std::string, std::string>;

void writeNode(const xmlNode* node, Bindings bindings, std::string& out);

void writeChildren(const xmlNode* node, const Bindings& bindings, std::string& out) {
  for (const xmlNode* c = node->children; c; c = c->next) writeNode(c, bindings, out);
}

// The bindings in force where a node is written out on its own: the empty default namespace.
const Bindings& outermostBindings() {
  static const Bindings bindings{{"", ""}};
  return bindings;
}

// A declaration that repeats the binding in force, or whose prefix begins with "xml", is
// not written out.
bool leftOutWhenWritten(const xmlNs* ns, const Bindings& bindings) {
  std::string prefix = str(ns->prefix);
  if (prefix.rfind("xml", 0) == 0) return true;
  auto it = bindings.find(prefix);
  return it != bindings.end() && it->second == str(ns->href);
}

void writeElement(const xmlNode* node, Bindings bindings, std::string& out) {
  out += '<';
  out += str(node->name);
  // Declarations first, then the other attributes, each group in name order.
  for (const xmlNs* ns = node->nsDef; ns; ns = ns->next) {
    if (leftOutWhenWritten(ns, bindings)) continue;
    std::string uri = str(ns->href);
    bindings[str(ns->prefix)] = uri;
    out += ' ';
    out += declarationName(ns);
    out += "=\"";
    escapeAttribute(uri, out);
    out += '"';
  }
  for (xmlAttrPtr a = node->properties; a; a = a->next) {
    out += ' ';
    out += str(a->name);
    out += "=\"";
    escapeAttribute(attributeValue(a), out);
    out += '"';
  }
  if (!node->children) {
    out += "/>";
    return;
  }
  out += '>';
  writeChildren(node, bindings, out);
  out += "</";
  out += str(node->name);
  out += '>';
}

void writeNode(const xmlNode* node, Bindings bindings, std::string& out) {
  switch (node->type) {
    case XML_ELEMENT_NODE:
      writeElement(node, std::move(bindings), out);
      break;
    case XML_TEXT_NODE:
      escapeText(str(node->content), out);
      break;
    case XML_CDATA_SECTION_NODE:
      out += "<![CDATA[";
      out += str(node->content);
      out += "]]>";
      break;
    case XML_COMMENT_NODE:
      out += "<!--";
      out += str(node->content);
      out += "-->";
      break;
    case XML_PI_NODE:
      out += "<?";
      out += str(node->name);
      if (node->content && *node->content) {
        out += ' ';
        out += str(node->content);
      }
      out += "?>";
      break;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
      writeChildren(node, bindings, out);
      break;
    case XML_ATTRIBUTE_NODE:
      escapeText(attributeValue(reinterpret_cast<xmlAttrPtr>(const_cast<xmlNode*>(node))), out);
      break;
    default:
      // Document type declarations and entity declarations are not written.
      break;
  }
}

// An element's attributes and declarations together, in name order, as (name, value). With
// `written`, only the declarations that writing the element out on its own keeps.
std::vector<std::pair<std::string, std::string>> attributesInNameOrder(const xmlNode* element,
                                                                       bool written) {
  std::vector<std::pair<std::string, std::string>> attributes;
  for (xmlAttrPtr a = element->properties; a; a = a->next) {
    attributes.emplace_back(str(a->name), attributeValue(a));
  }
  for (const xmlNs* ns = element->nsDef; ns; ns = ns->next) {
    if (written && leftOutWhenWritten(ns, outermostBindings())) continue;
    attributes.emplace_back(declarationName(ns), str(ns->href));
  }
  std::stable_sort(attributes.begin(), attributes.end(),
                   [](const auto& x, const auto& y) { return utf16Less(x.first, y.first); });
  return attributes;
}

// The last ":"-separated piece of the first attribute value whose name contains "xmlns".
std::string schemaOf(const std::vector<std::pair<std::string, std::string>>& attributes) {
  auto found = std::find_if(attributes.begin(), attributes.end(), [](const auto& attribute) {
    return attribute.first.find("xmlns") != std::string::npos;
  });
  if (found == attributes.end()) throw MissingValueFailure();
  std::vector<std::string> pieces = splitDroppingTrailingEmpty(found->second, ':');
  if (pieces.empty()) throw IndexOutOfBoundsFailure("Index -1 out of bounds for length 0");
  return pieces.back();
}

struct XPathState {
  std::string message;
};

void onXPathDiagnostic(void* data, xmlErrorPtr error) {
  auto* st = static_cast<XPathState*>(data);
  if (st && error && st->message.empty()) {
    st->message = oneLine(str(reinterpret_cast<const xmlChar*>(error->message)));
  }
}

}  // namespace

// --- nodes and documents -----------------------------------------------------------------

XmlNode XmlDocument::node() const {
  return XmlNode(doc_, reinterpret_cast<xmlNodePtr>(doc_.get()), XmlNode::Kind::kDocument);
}

std::optional<XmlNode> XmlDocument::rootElement() const {
  xmlNodePtr root = xmlDocGetRootElement(doc_.get());
  if (!root) return std::nullopt;
  return XmlNode(doc_, root, XmlNode::Kind::kElement);
}

std::string XmlNode::name() const {
  switch (kind_) {
    case Kind::kElement:
    case Kind::kAttribute:
    case Kind::kProcessingInstruction:
      return str(node_->name);
    case Kind::kText:
      return "#text";
    case Kind::kCData:
      return "#cdata-section";
    case Kind::kComment:
      return "#comment";
    case Kind::kDocument:
      return "#document";
    case Kind::kNamespace:
      return nsPrefix_.empty() ? std::string("xmlns") : "xmlns:" + nsPrefix_;
    case Kind::kOther:
      break;
  }
  return str(node_->name);
}

std::optional<std::string> XmlNode::textContent() const {
  switch (kind_) {
    case Kind::kElement: {
      std::string out;
      appendTextBelow(node_, out);
      return out;
    }
    case Kind::kAttribute:
      return attributeValue(reinterpret_cast<xmlAttrPtr>(node_));
    case Kind::kText:
    case Kind::kCData:
    case Kind::kComment:
    case Kind::kProcessingInstruction:
      return str(node_->content);
    case Kind::kNamespace:
      return nsUri_;
    case Kind::kDocument:
    case Kind::kOther:
      break;
  }
  return std::nullopt;
}

// --- XmlUtil -----------------------------------------------------------------------------

struct XmlUtil::CompiledExpression {
  ~CompiledExpression() {
    if (expr) xmlXPathFreeCompExpr(expr);
  }
  xmlXPathCompExprPtr expr = nullptr;
  // The failure's text when the expression did not compile.
  std::string failure;
};

XmlUtil::XmlUtil(Console& console)
    : console_(&console), xpath_(nullptr, xmlXPathFreeContext) {
  initialiseLibxml();
  // One evaluator serves every expression and document: making one registers the whole
  // function library anew.
  xpath_.reset(xmlXPathNewContext(nullptr));
  if (!xpath_) throw std::bad_alloc();
  xpath_->error = onXPathDiagnostic;
}

XmlUtil::~XmlUtil() = default;
XmlUtil::XmlUtil(XmlUtil&&) noexcept = default;
XmlUtil& XmlUtil::operator=(XmlUtil&&) noexcept = default;

void XmlUtil::failParse(const std::string& text, const std::string& message, std::size_t offset) {
  auto [line, column] = positionOf(text, offset);
  // The parser's messages may quote the text; it is shown like any other text from outside.
  console_->errPrintln("[Fatal Error] :" + std::to_string(line) + ":" + std::to_string(column) +
                       ": " + terminalText(message));
  throw XmlParseFailure(message, line, column);
}

XmlDocument XmlUtil::parse(const std::string& text) {
  if (text.empty()) failParse(text, kPrematureEnd, 0);
  // libxml2 would pass over a byte-order mark; as text, it is content before the root.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) failParse(text, kPrologContent, 0);
  if (text.size() > static_cast<std::size_t>(INT_MAX)) failParse(text, "The text is too long.", 0);
  std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(xmlNewParserCtxt(),
                                                                   xmlFreeParserCtxt);
  if (!ctxt) throw std::bad_alloc();
  ParseState st;
  st.main = ctxt.get();
  ctxt->sax->serror = onParseDiagnostic;
  ctxt->sax->startElementNs = onStartElement;
  ParseState* previous = tParse;
  tParse = &st;
  // The text is UTF-8 whatever it declares; internal entities are replaced by their text
  // (external ones load as nothing, see loadNothing), nothing is fetched, no DTD is loaded and
  // libxml2's limits on entity expansion stay in force. Names follow XML 1.0 as before its
  // fifth edition, the rules the suite of well-formedness cases was written for.
  const int options =
      XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_OLD10;
  xmlDocPtr raw;
  {
    DiagnosticScope scope(onParseDiagnostic, nullptr);
    raw = xmlCtxtReadMemory(ctxt.get(), text.data(), static_cast<int>(text.size()), nullptr,
                            "UTF-8", options);
  }
  tParse = previous;
  std::shared_ptr<xmlDoc> doc(raw, [](xmlDocPtr d) {
    if (d) xmlFreeDoc(d);
  });
  if (st.fatal || !raw || !ctxt->wellFormed) {
    Fault fault = describeFault(st, text);
    failParse(text, fault.message, fault.offset);
  }
  dropUnreadEntityReferences(raw->children);
  return XmlDocument(std::move(doc));
}

const XmlUtil::CompiledExpression& XmlUtil::compiled(const std::string& expression) {
  auto known = expressions_.find(expression);
  if (known != expressions_.end()) return *known->second;
  auto entry = std::make_unique<CompiledExpression>();
  xmlXPathContextPtr context = xpath_.get();
  XPathState st;
  context->doc = nullptr;
  context->node = nullptr;
  context->depth = 0;
  context->userData = &st;
  {
    DiagnosticScope scope(onXPathDiagnostic, &st);
    entry->expr = xmlXPathCtxtCompile(context, xml(expression));
  }
  context->userData = nullptr;
  if (!entry->expr || !st.message.empty()) {
    entry->failure =
        (st.message.empty() ? std::string("Invalid expression") : st.message) + ": " + expression;
  }
  return *expressions_.emplace(expression, std::move(entry)).first->second;
}

std::vector<XmlNode> XmlUtil::evaluateXpathExpressionAsNodelist(const XmlDocument& document,
                                                                const std::string& expression) {
  const CompiledExpression& compiledExpression = compiled(expression);
  if (!compiledExpression.failure.empty()) throw XPathFailure(compiledExpression.failure);
  std::shared_ptr<xmlDoc> doc = document.node().doc_;

  // The evaluator starts each time from the document node, with nothing left of the last run.
  xmlXPathContextPtr context = xpath_.get();
  XPathState st;
  context->doc = doc.get();
  context->node = reinterpret_cast<xmlNodePtr>(doc.get());
  context->contextSize = -1;
  context->proximityPosition = -1;
  context->depth = 0;
  context->opCount = 0;
  context->userData = &st;
  std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObjectPtr)> result(nullptr,
                                                                      xmlXPathFreeObject);
  {
    DiagnosticScope scope(onXPathDiagnostic, &st);
    result.reset(xmlXPathCompiledEval(compiledExpression.expr, context));
  }
  context->doc = nullptr;
  context->node = nullptr;
  context->userData = nullptr;
  if (!result || !st.message.empty()) {
    std::string message = st.message.empty() ? std::string("Invalid expression") : st.message;
    throw XPathFailure(message + ": " + expression);
  }
  if (result->type != XPATH_NODESET) {
    throw XPathFailure("The expression does not select nodes: " + expression);
  }
  std::vector<XmlNode> nodes;
  xmlNodeSetPtr set = result->nodesetval;
  if (!set) return nodes;
  xmlXPathNodeSetSort(set);
  nodes.reserve(static_cast<std::size_t>(set->nodeNr));
  for (int i = 0; i < set->nodeNr; ++i) {
    xmlNodePtr n = set->nodeTab[i];
    if (n->type == XML_NAMESPACE_DECL) {
      auto* ns = reinterpret_cast<xmlNsPtr>(n);
      XmlNode node(doc, reinterpret_cast<xmlNodePtr>(ns->next), XmlNode::Kind::kNamespace);
      node.nsPrefix_ = str(ns->prefix);
      node.nsUri_ = str(ns->href);
      nodes.push_back(std::move(node));
    } else {
      nodes.push_back(XmlNode(doc, n, kindOf(n->type)));
    }
  }
  return nodes;
}

std::vector<XmlNode> XmlUtil::evaluateXpathExpressionAsNodelist(const std::string& xml,
                                                                const std::string& expression) {
  return evaluateXpathExpressionAsNodelist(parse(xml), expression);
}

std::optional<XmlNode> XmlUtil::evaluateXpathExpressionAsNode(const XmlDocument& document,
                                                              const std::string& expression) {
  std::vector<XmlNode> nodes = evaluateXpathExpressionAsNodelist(document, expression);
  if (nodes.empty()) return std::nullopt;
  return std::move(nodes.front());
}

std::optional<XmlNode> XmlUtil::evaluateXpathExpressionAsNode(const std::string& xml,
                                                              const std::string& expression) {
  return evaluateXpathExpressionAsNode(parse(xml), expression);
}

std::string XmlUtil::extractSchema(const std::string& text) {
  XmlDocument document = parse(text);
  xmlNodePtr root = xmlDocGetRootElement(document.raw());
  if (!root) throw MissingValueFailure();
  return schemaOf(attributesInNameOrder(root, false));
}

std::string XmlUtil::extractWrittenSchema(const std::optional<XmlNode>& node) {
  // Other nodes are written out and parsed again; what that gives is theirs alone.
  if (!node || node->kind_ != XmlNode::Kind::kElement) return extractSchema(nodeToString(node));
  return schemaOf(attributesInNameOrder(node->node_, true));
}

std::string XmlUtil::nodeToString(const std::optional<XmlNode>& node) {
  std::string out;
  if (!node) return out;
  if (node->kind_ == XmlNode::Kind::kNamespace) {
    escapeText(node->nsUri_, out);
    return out;
  }
  writeNode(node->node_, Bindings{{"", ""}}, out);
  return out;
}

std::vector<std::string> splitDroppingTrailingEmpty(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  if (text.find(separator) == std::string_view::npos) {
    pieces.emplace_back(text);
    return pieces;
  }
  std::size_t start = 0;
  while (true) {
    std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      pieces.emplace_back(text.substr(start));
      break;
    }
    pieces.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
  while (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
  return pieces;
}

bool utf16Less(std::string_view a, std::string_view b) {
  // Byte order of UTF-8 is code point order, which differs from UTF-16 order only where a
  // character above U+FFFF meets one from U+E000 to U+FFFF.
  bool ascii = std::all_of(a.begin(), a.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }) &&
               std::all_of(b.begin(), b.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return a < b;
  return toUtf16(a) < toUtf16(b);
}

}  // namespace tolva
