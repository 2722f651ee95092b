/*
 * Reads the two Java properties formats into property sources. The plain form is widened to UTF-16
 * units, cut into logical lines, split into key and value while escapes are still in place, and
 * only then unescaped and turned into UTF-8. The XML form is parsed by libxml2 with external
 * loading switched off, and its entries are copied out of the tree.
 */
#include "runtime/settings/PropertiesReader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

#include "runtime/json/Utf8.h"
#include "runtime/settings/StartupFailure.h"

namespace tolva::settings {

namespace {

using json::appendUtf8;

// UTF-16 code units (as \uXXXX escapes give them) to UTF-8; a lone surrogate becomes U+FFFD.
std::string utf16ToUtf8(const std::u16string& units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t u = units[i];
    // A high surrogate followed by a low one makes one character: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600. The extra step of `i` passes over the low half.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = 0xFFFD;
    }
    appendUtf8(out, u);
  }
  return out;
}

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\f'; }

int hexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Resolves the escapes of a key or value.
std::string unescape(std::u16string_view text, const std::string& sourceName) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c != u'\\') {
      out += c;
      continue;
    }
    // A backslash with nothing after it is dropped.
    if (++i >= text.size()) break;
    c = text[i];
    switch (c) {
      case u't': out += u'\t'; break;
      case u'n': out += u'\n'; break;
      case u'r': out += u'\r'; break;
      case u'f': out += u'\f'; break;
      case u'u': {
        char16_t unit = 0;
        for (int k = 0; k < 4; ++k) {
          // `i` stands on the "u" or on the last digit taken, so the next digit is at i + 1. Fewer
          // than four hex digits, or the end of the text, is an error.
          int h = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
          if (h < 0) throw StartupFailure("Cannot read " + sourceName + ": Malformed \\uxxxx encoding.");
          unit = static_cast<char16_t>(unit * 16 + h);
          ++i;
        }
        out += unit;
        break;
      }
      // An unknown escape stands for the character itself, so "\:" gives ":" and a doubled
      // backslash gives one.
      default: out += c; break;
    }
  }
  return utf16ToUtf8(out);
}

// One logical line, or the break between two documents.
struct Line {
  std::u16string text;
  bool documentBreak = false;
};

// The logical lines of the text: comments and blank lines dropped, continuations joined.
std::vector<Line> logicalLines(const std::u16string& in) {
  std::vector<Line> lines;
  std::size_t i = 0;
  const std::size_t n = in.size();
  auto atLineEnd = [](char16_t c) { return c == u'\n' || c == u'\r'; };
  // Takes "\r\n" as one line end, and a lone "\r" or "\n" as well.
  auto skipLineEnd = [&](std::size_t& k) {
    if (k < n && in[k] == u'\r') ++k;
    if (k < n && in[k] == u'\n') ++k;
  };
  char16_t previousComment = 0;  // the prefix of the natural line before, when it was a comment
  while (i < n) {
    // Leading white space and empty natural lines.
    std::size_t lineStart = i;
    while (i < n && (isBlank(in[i]) || atLineEnd(in[i]))) {
      if (atLineEnd(in[i])) {
        // An empty line ends a run of comments, so a separator after it can count again.
        previousComment = 0;
        skipLineEnd(i);
        // Moves only past line ends, not past blanks, so an indented "#---" has start != lineStart
        // and stays a plain comment.
        lineStart = i;
      } else {
        ++i;
      }
    }
    if (i >= n) break;
    if (in[i] == u'#' || in[i] == u'!') {
      const char16_t prefix = in[i];
      const std::size_t start = i;
      while (i < n && !atLineEnd(in[i])) ++i;
      std::u16string_view comment(in.data() + start, i - start);
      skipLineEnd(i);
      // "#---" (or "!---") alone at the start of a line, between lines that are not comments
      // of the same prefix, separates two documents.
      const bool next = i < n && in[i] == prefix;
      if (start == lineStart && comment.substr(1) == u"---" && previousComment != prefix && !next) {
        lines.push_back({u"", true});
      }
      previousComment = prefix;
      continue;
    }
    previousComment = 0;
    Line line;
    bool backslash = false;
    while (i < n) {
      char16_t c = in[i];
      if (atLineEnd(c)) {
        skipLineEnd(i);
        if (!backslash) break;
        // The backslash was already added to the text when it was read. The blanks that open the
        // next natural line are skipped too, so "a=1\" followed by "   2" becomes "a=12".
        line.text.pop_back();  // the continuation backslash
        backslash = false;
        while (i < n && isBlank(in[i])) ++i;
        continue;
      }
      // True only after an odd number of backslashes in a row; a line ending in two of them ends
      // with an escaped backslash and does not continue.
      backslash = (c == u'\\') ? !backslash : false;
      line.text += c;
      ++i;
    }
    // The text ended right after a continuation backslash, with no line left to join.
    if (backslash) line.text.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

std::vector<PropertySource> readProperties(std::string_view bytes, const std::string& sourceName) {
  std::u16string text;
  text.reserve(bytes.size());
  // Each byte becomes one unit of the same value. The cast to unsigned char comes first because a
  // signed char would widen 0xE9 to 0xFFE9.
  for (char b : bytes) text += static_cast<char16_t>(static_cast<unsigned char>(b));  // ISO-8859-1

  // Starts with one document, so a text without settings still returns one source, with no
  // entries.
  std::vector<PropertySource> documents(1);
  documents.back().name = sourceName;
  for (const Line& line : logicalLines(text)) {
    if (line.documentBreak) {
      // A break after an empty document opens nothing, so only the last document can end up empty;
      // it is removed after the loop unless it is the only one.
      if (!documents.back().entries.empty()) {
        documents.emplace_back();
        // The new document is already counted here, so the second one is named "#1".
        documents.back().name = sourceName + " (document #" + std::to_string(documents.size() - 1) + ")";
      }
      continue;
    }
    const std::u16string& s = line.text;
    std::size_t keyLen = 0, valueStart = s.size();
    bool hasSeparator = false, backslash = false;
    // The key ends at the first "=", ":" or blank that is not escaped: "a\=b=c" has the key "a=b".
    // A line with none of them is all key, with an empty value.
    for (; keyLen < s.size(); ++keyLen) {
      char16_t c = s[keyLen];
      if ((c == u'=' || c == u':') && !backslash) {
        valueStart = keyLen + 1;
        hasSeparator = true;
        break;
      }
      if (isBlank(c) && !backslash) {
        valueStart = keyLen + 1;
        break;
      }
      backslash = (c == u'\\') ? !backslash : false;
    }
    // Skips blanks and at most one separator between key and value, so "a = =b" gives the value
    // "=b".
    while (valueStart < s.size()) {
      char16_t c = s[valueStart];
      if (!isBlank(c)) {
        if (!hasSeparator && (c == u'=' || c == u':')) hasSeparator = true;
        else break;
      }
      ++valueStart;
    }
    std::u16string_view view(s);
    // Unescaping comes after the split; done earlier, an escaped separator could no longer be told
    // from a real one.
    documents.back().put(unescape(view.substr(0, keyLen), sourceName), unescape(view.substr(valueStart), sourceName));
  }
  if (documents.back().entries.empty() && documents.size() > 1) documents.pop_back();
  return documents;
}

namespace {

// Loads nothing: the properties XML form never needs a DTD or an external entity.
xmlParserInputPtr loadNothing(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

struct ContextFree {
  void operator()(xmlParserCtxtPtr c) const { xmlFreeParserCtxt(c); }
};
struct DocFree {
  void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};

std::string textOf(xmlNodePtr node) {
  // libxml2 allocates this string with the text of all nested nodes; it is copied and then
  // released with xmlFree.
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

bool named(xmlNodePtr node, const char* name) {
  return xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

}  // namespace

PropertySource readPropertiesXml(std::string_view bytes, const std::string& sourceName) {
  const std::string prefix = "Cannot read " + sourceName + ": ";
  // The loader is global to libxml2, so the earlier one is kept and put back straight after
  // parsing, before any of the throws below can leave the function.
  xmlExternalEntityLoader previous = xmlGetExternalEntityLoader();
  xmlSetExternalEntityLoader(loadNothing);
  std::unique_ptr<xmlParserCtxt, ContextFree> context(xmlNewParserCtxt());
  std::unique_ptr<xmlDoc, DocFree> doc;
  if (context) {
    doc.reset(xmlCtxtReadMemory(context.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  }
  xmlSetExternalEntityLoader(previous);
  if (!context) throw StartupFailure(prefix + "no XML parser available");
  if (!doc || !context->wellFormed) {
    const xmlError* error = xmlCtxtGetLastError(context.get());
    std::string detail = error && error->message ? error->message : "not well-formed XML";
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' ')) detail.pop_back();
    int line = error ? error->line : 0;
    throw StartupFailure(prefix + "invalid XML at line " + std::to_string(line) + ": " + detail);
  }
  xmlNodePtr root = xmlDocGetRootElement(doc.get());
  if (!root || !named(root, "properties")) throw StartupFailure(prefix + "the root element must be <properties>");
  PropertySource source;
  source.name = sourceName;
  // <comment> is accepted only as the first child element; anywhere later it is reported as an
  // unexpected element.
  bool first = true;
  for (xmlNodePtr child = root->children; child; child = child->next) {
    // White space between elements and XML comments are nodes too, and are passed over.
    if (child->type != XML_ELEMENT_NODE) continue;
    if (named(child, "comment") && first) {
      first = false;
      continue;
    }
    first = false;
    if (!named(child, "entry")) {
      throw StartupFailure(prefix + "unexpected element <" + reinterpret_cast<const char*>(child->name) + ">");
    }
    xmlChar* key = xmlGetProp(child, reinterpret_cast<const xmlChar*>("key"));
    if (!key) throw StartupFailure(prefix + "an <entry> has no key attribute");
    // The attribute is an allocated copy, so it is turned into a string and freed before the next
    // step.
    std::string keyText = reinterpret_cast<const char*>(key);
    xmlFree(key);
    source.put(std::move(keyText), textOf(child));
  }
  return source;
}

}  // namespace tolva::settings
