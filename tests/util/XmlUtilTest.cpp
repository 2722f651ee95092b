/*
 * Checks XmlUtil by exact strings: the place and message of a failed parse, the names, order and
 * content of nodes, the schema found in a root's attributes, and the markup written back. The
 * fixture's console writes into string streams that keep growing, so a test that looks at the
 * error output more than once clears it in between. Faults and schema rules run as tables through
 * parameterised fixtures. Other tests ask one question in two ways, such as of a node and of its
 * written text, and require the same answer.
 */
#include "util/XmlUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include <unistd.h>

namespace tolva {
namespace {

class XmlUtilTest : public ::testing::Test {
 protected:
  std::ostringstream out_;
  std::ostringstream err_;
  // Built after the streams it writes to and before xml_, which reports through it; changing the
  // order of these members would break that.
  Console console_{out_, err_};
  XmlUtil xml_{console_};

  // An expression that selects nothing gives an empty string here, since nodeToString writes
  // nothing for an absent node.
  std::string write(const std::string& text, const std::string& expression) {
    return xml_.nodeToString(xml_.evaluateXpathExpressionAsNode(text, expression));
  }

  std::vector<std::string> names(const std::string& text, const std::string& expression) {
    std::vector<std::string> result;
    for (const auto& node : xml_.evaluateXpathExpressionAsNodelist(text, expression)) {
      result.push_back(node.name());
    }
    return result;
  }
};

// --- texts that are not well-formed ------------------------------------------------------

struct FaultCase {
  const char* name;
  std::string text;
  std::string message;
  // Lines and columns count from 1. For a text that ends too early the column is the one after its
  // last character; for unexpected content it is the first character of that content.
  int line;
  int column;
};

// Test names show the case, not its bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class XmlUtilFaultTest : public XmlUtilTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(XmlUtilFaultTest, WritesOneFatalLineAndFails) {
  const FaultCase& c = GetParam();
  try {
    xml_.parse(c.text);
    // FAIL returns from the test and throws nothing, so it can't be mistaken for the failure that
    // the handler below expects.
    FAIL() << "parsed";
  } catch (const XmlParseFailure& f) {
    EXPECT_EQ(f.kind(), "SAXParseException");
    EXPECT_EQ(f.message(), c.message);
    EXPECT_EQ(f.line(), c.line);
    EXPECT_EQ(f.column(), c.column);
  }
  // The line is built from the same values that were checked on the exception, so the exception
  // and the console must agree.
  EXPECT_EQ(err_.str(), "[Fatal Error] :" + std::to_string(c.line) + ":" +
                            std::to_string(c.column) + ": " + c.message + "\n");
  EXPECT_EQ(out_.str(), "");
}

const char* const kEmpty = "Premature end of file.";
const char* const kProlog = "Content is not allowed in prolog.";
const char* const kUnbalanced =
    "XML document structures must start and end within the same entity.";
const char* const kTrailing = "Content is not allowed in trailing section.";
const char* const kMarkup =
    "The markup in the document following the root element must be well-formed.";

INSTANTIATE_TEST_SUITE_P(
    Faults, XmlUtilFaultTest,
    ::testing::Values(
        FaultCase{"Empty", "", kEmpty, 1, 1},
        FaultCase{"OnlyWhiteSpace", "  \n ", kEmpty, 2, 2},
        FaultCase{"OnlyAComment", "<!-- c -->", kEmpty, 1, 11},
        FaultCase{"ByteOrderMark", "\xEF\xBB\xBF<a/>", kProlog, 1, 1},
        FaultCase{"ByteOrderMarkOnly", "\xEF\xBB\xBF", kProlog, 1, 1},
        FaultCase{"TextFirst", "abc", kProlog, 1, 1},
        FaultCase{"TextAfterBlanks", "  x<a/>", kProlog, 1, 3},
        FaultCase{"TextAfterDeclaration", "<?xml version=\"1.0\"?>\nhello<a/>", kProlog, 2, 1},
        FaultCase{"EndsInsideRoot", "<a>", kUnbalanced, 1, 4},
        FaultCase{"EndsInsideChild", "<a>\n<b>text", kUnbalanced, 2, 8},
        FaultCase{"EndsInsideStartTag", "<a x=\"1", kUnbalanced, 1, 8},
        FaultCase{"EndsInsideName", "<a", kUnbalanced, 1, 3},
        FaultCase{"EndsInsideComment", "<a><!-- x", kUnbalanced, 1, 10},
        FaultCase{"EndsInsideEndTag", "<a></a", kUnbalanced, 1, 7},
        FaultCase{"EndsAfterLineBreaks", "<a>\r\n\r\n", kUnbalanced, 3, 1},
        FaultCase{"ColumnsCountUtf16Units", "<a>\xC3\xA9\xF0\x9F\x98\x80", kUnbalanced, 1, 7},
        FaultCase{"TextAfterRoot", "<a/>junk", kTrailing, 1, 5},
        FaultCase{"TextAfterRootOnNextLine", "<a></a>\r\n  x", kTrailing, 2, 3},
        FaultCase{"SecondRoot", "<a/>\n<b/>", kMarkup, 2, 1},
        FaultCase{"EndTagAfterRoot", "<a/></a>", kMarkup, 1, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(XmlUtilTest, LibxmlItselfWritesNothingToTheProcessStreams) {
  // Empties the buffers first, so that output from before the test doesn't land in the capture.
  std::fflush(stderr);
  std::fflush(stdout);
  std::FILE* capture = std::tmpfile();
  ASSERT_NE(capture, nullptr);
  // Copies of both descriptors are kept so that the process streams can be put back; without them
  // the later test output would go into the temporary file.
  const int savedErr = ::dup(2);
  const int savedOut = ::dup(1);
  ::dup2(::fileno(capture), 2);
  ::dup2(::fileno(capture), 1);
  // Nothing may leave this block while the streams are redirected. ADD_FAILURE records the problem
  // and goes on, where FAIL would return before the streams are restored.
  try {
    // Prefixes without a declaration, a relative namespace address, an empty prefix binding and a
    // name with two colons are namespace errors at most, so the text must still parse.
    xml_.parse("<p:a xmlns:q=\"rel\" xmlns:e=\"\" r:b=\"1\"><x:y:z/></p:a>");
    // Neither the DTD nor the external entity can be loaded. As the document names an external
    // DTD, an undeclared entity is not a fault of well-formedness here, in contrast to a document
    // without a DTD.
    xml_.parse("<!DOCTYPE a SYSTEM \"none.dtd\" [<!ENTITY e SYSTEM \"file:///nonexistent\">]>"
               "<a>&e;&undeclared;</a>");
  } catch (...) {
    ADD_FAILURE() << "well-formed texts failed";
  }
  EXPECT_THROW(xml_.parse("<a></b>"), XmlParseFailure);
  EXPECT_THROW(xml_.evaluateXpathExpressionAsNode("<a/>", "//["), XPathFailure);
  EXPECT_THROW(xml_.evaluateXpathExpressionAsNode("<a/>", "//p:a"), XPathFailure);
  // Flushed before the streams are put back, so that output still in the buffers reaches the
  // capture and is counted.
  std::fflush(stderr);
  std::fflush(stdout);
  ::dup2(savedErr, 2);
  ::dup2(savedOut, 1);
  ::close(savedErr);
  ::close(savedOut);
  std::fseek(capture, 0, SEEK_END);
  // The end position is the size of the file, so a single byte written to either stream fails the
  // test.
  EXPECT_EQ(std::ftell(capture), 0L);
  std::fclose(capture);
  const std::string lines = err_.str();
  // Of the five calls only the one with the mismatched end tag writes a line, and it goes to the
  // console given to XmlUtil.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
}

TEST_F(XmlUtilTest, OtherFaultsWriteOneFatalLineWithTheirPlace) {
  EXPECT_THROW(xml_.parse("<a>\n</b>"), XmlParseFailure);
  const std::string line = err_.str();
  // Only the line number is fixed for this fault; its column and wording are left open.
  EXPECT_EQ(line.rfind("[Fatal Error] :2:", 0), 0u) << line;
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
  EXPECT_EQ(out_.str(), "");
}

TEST_F(XmlUtilTest, BytesThatAreNotUtf8FailOnOneLine) {
  try {
    xml_.parse("<a>\xFF\xFE</a>");
    FAIL() << "parsed";
  } catch (const XmlParseFailure& f) {
    ASSERT_TRUE(f.message());
    // A line break inside the message would split the fatal line in two, and one line for each
    // failure is what readers of the error output count on.
    EXPECT_EQ(f.message()->find('\n'), std::string::npos) << *f.message();
  }
  const std::string line = err_.str();
  EXPECT_EQ(line.rfind("[Fatal Error] :1:", 0), 0u) << line;
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
}

// The prefix is declared on the parent, but the node is asked for at the child, where the
// declaration is in scope. Such a node is named like the attribute that declares it, and writing
// it gives the bare address without markup.
TEST_F(XmlUtilTest, NamespaceNodesGiveTheirAddress) {
  const auto nodes =
      xml_.evaluateXpathExpressionAsNodelist("<a xmlns:p=\"urn:p\"><b/></a>", "/a/b/namespace::p");
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0].kind(), XmlNode::Kind::kNamespace);
  EXPECT_EQ(nodes[0].name(), "xmlns:p");
  EXPECT_EQ(nodes[0].textContent(), "urn:p");
  EXPECT_EQ(xml_.nodeToString(nodes[0]), "urn:p");
}

// There is no DTD that could declare the entity, so the reference makes the text not well-formed.
TEST_F(XmlUtilTest, UndeclaredEntityIsFatal) {
  EXPECT_THROW(xml_.parse("<a>&nope;</a>"), XmlParseFailure);
  const std::string line = err_.str();
  EXPECT_EQ(line.rfind("[Fatal Error] :1:", 0), 0u) << line;
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
}

// One object serves many parses, so a failed one must leave neither an error state nor half a tree
// behind.
TEST_F(XmlUtilTest, ParsesNormallyAfterAFailedParse) {
  EXPECT_THROW(xml_.parse("<a>"), XmlParseFailure);
  err_.str("");
  EXPECT_EQ(write("<a>x</a>", "/a"), "<a>x</a>");
  EXPECT_EQ(err_.str(), "");
}

TEST_F(XmlUtilTest, EveryParsingOperationFailsOnAByteOrderMark) {
  const std::string text = "\xEF\xBB\xBF<Document xmlns=\"urn:a\"/>";
  const std::string line = "[Fatal Error] :1:1: Content is not allowed in prolog.\n";
  EXPECT_THROW(xml_.evaluateXpathExpressionAsNode(text, "/"), XmlParseFailure);
  EXPECT_EQ(err_.str(), line);
  // The stream keeps what earlier calls wrote, so without this the next comparison would see two
  // lines.
  err_.str("");
  EXPECT_THROW(xml_.evaluateXpathExpressionAsNodelist(text, "/"), XmlParseFailure);
  EXPECT_EQ(err_.str(), line);
  err_.str("");
  EXPECT_THROW(xml_.extractSchema(text), XmlParseFailure);
  EXPECT_EQ(err_.str(), line);
}

// --- what the tree holds ------------------------------------------------------------------

TEST_F(XmlUtilTest, EncodingDeclarationChangesNothing) {
  // The text is taken as UTF-8 whatever it declares. Read as ISO-8859-1, these two bytes would
  // become two characters and the content would differ.
  auto node = xml_.evaluateXpathExpressionAsNode(
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xC3\xA9</a>", "/a");
  ASSERT_TRUE(node);
  EXPECT_EQ(node->textContent(), "\xC3\xA9");
}

TEST_F(XmlUtilTest, NameTestsMatchNamesAsWritten) {
  const std::string text =
      "<Env xmlns=\"urn:env\"><p:Document xmlns:p=\"urn:doc\"/><Document/></Env>";
  // A name test compares the name as written and ignores namespaces. The unprefixed Document is
  // found although it lies in the default namespace urn:env, where XPath 1.0 would normally find
  // nothing for a name without a prefix, and p:Document is not found although its local name fits.
  EXPECT_EQ(names(text, "//Document"), std::vector<std::string>({"Document"}));
  EXPECT_EQ(names(text, "//*"), std::vector<std::string>({"Env", "p:Document", "Document"}));
  EXPECT_FALSE(xml_.evaluateXpathExpressionAsNode("<p:Document xmlns:p=\"u\"/>", "//Document"));
  EXPECT_EQ(err_.str(), "");
}

TEST_F(XmlUtilTest, UndeclaredPrefixesAreNoErrorAndPrintNothing) {
  const std::string text = "<p:a q:b=\"1\" c=\"2\"><r:s/></p:a>";
  EXPECT_EQ(names(text, "//*"), std::vector<std::string>({"p:a", "r:s"}));
  EXPECT_EQ(names(text, "//@*"), std::vector<std::string>({"c", "q:b"}));
  // The first four characters are the opening bracket and the name p:a. The attributes follow in
  // the order in which the tree holds them, so c comes before q:b, not as in the text.
  EXPECT_EQ(write(text, "/*"), text.substr(0, 4) + " c=\"2\" q:b=\"1\"><r:s/></p:a>");
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(out_.str(), "");
}

TEST_F(XmlUtilTest, AttributeStepsPassOverNamespaceDeclarations) {
  const auto values = xml_.evaluateXpathExpressionAsNodelist(
      "<a xmlns=\"urn:x\" xmlns:p=\"urn:p\" p:q=\"1\" id=\"7\"/>", "/a/@*");
  // The element has four attributes in the text, but the two declarations are not selected.
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].name(), "id");
  EXPECT_EQ(values[0].textContent(), "7");
  EXPECT_EQ(values[1].name(), "p:q");
}

// Attributes are sorted by the numeric value of their UTF-16 units, not alphabetically: B is 0x42,
// the underscore 0x5F, a 0x61. A name that begins another comes first, so a stands before ab. In
// the second text z is 0x7A, before 0xE9 and 0x100.
TEST_F(XmlUtilTest, AttributesAreHeldInUtf16NameOrder) {
  EXPECT_EQ(names("<a z=\"1\" ab=\"2\" a=\"3\" B=\"4\" _=\"5\"/>", "/a/@*"),
            std::vector<std::string>({"B", "_", "a", "ab", "z"}));
  EXPECT_EQ(names("<a \xC3\xA9=\"1\" z=\"2\" \xC4\x80=\"3\"/>", "/a/@*"),
            std::vector<std::string>({"z", "\xC3\xA9", "\xC4\x80"}));
}

TEST_F(XmlUtilTest, KeepsWhiteSpaceCommentsAndCData) {
  const std::string text = "<a>\n  <b/> <!--c--><![CDATA[x<y]]><?p d?>\n</a>";
  // The single blank between the element and the comment is a text node of its own, and CDATA is
  // not merged into the text around it. A processing instruction goes by its target.
  EXPECT_EQ(names(text, "/a/node()"),
            std::vector<std::string>(
                {"#text", "b", "#text", "#comment", "#cdata-section", "p", "#text"}));
  EXPECT_EQ(write(text, "/a"), text);
}

// An element's content joins its text and CDATA at every depth and leaves out comments and
// processing instructions, although those give their own text when selected. The comment splits
// the text, so the first text node is only a blank and x. The document node has no content at all,
// which is not an empty string.
TEST_F(XmlUtilTest, TextContentByKindOfNode) {
  const std::string text = "<a k=\"v\"> x<!--c-->y<b>z<![CDATA[w]]></b><?t data?></a>";
  struct Case {
    std::string expression;
    std::optional<std::string> content;
  } cases[] = {
      {"/a", " xyzw"}, {"/a/@k", "v"},  {"/a/text()[1]", " x"}, {"//comment()", "c"},
      {"//b/node()[2]", "w"}, {"//processing-instruction()", "data"}, {"/", std::nullopt},
  };
  for (const auto& c : cases) {
    auto node = xml_.evaluateXpathExpressionAsNode(text, c.expression);
    ASSERT_TRUE(node) << c.expression;
    EXPECT_EQ(node->textContent(), c.content) << c.expression;
  }
}

TEST_F(XmlUtilTest, ReplacesInternalEntitiesByTheirText) {
  const std::string text =
      "<!DOCTYPE a [<!ENTITY e \"x<b>&#233;</b>y\"><!ENTITY f \"&e;&e;\"><!ENTITY v \"1&#233;\">]>"
      "<a t=\"&v;&v;\">&f;</a>";
  // f stands for e twice, so the markup inside e appears as real elements two times over. The
  // expected literal is cut in two because a hex escape takes all hex digits that follow it, and
  // the 1 would otherwise become part of it.
  EXPECT_EQ(write(text, "/a"),
            "<a t=\"1\xC3\xA9" "1\xC3\xA9\">x<b>\xC3\xA9</b>yx<b>\xC3\xA9</b>y</a>");
}

TEST_F(XmlUtilTest, NamesInsideEntitiesAreAsWrittenToo) {
  const std::string text =
      "<!DOCTYPE a [<!ENTITY e \"<b p:x='1' y='2'><p:c/></b>\">]>"
      "<a xmlns=\"u\" xmlns:p=\"v\">&e;&e;</a>";
  EXPECT_EQ(write(text, "/a"),
            "<a xmlns=\"u\" xmlns:p=\"v\"><b p:x=\"1\" y=\"2\"><p:c/></b><b p:x=\"1\" y=\"2\"><p:c/></b></a>");
  // Both copies of b are children of a, so b[1] is the first copy alone. Its attributes come
  // before its child, and the prefixed names inside the entity stay as written.
  EXPECT_EQ(names(text, "//b[1]/@* | //b[1]/*"), std::vector<std::string>({"p:x", "y", "p:c"}));
  EXPECT_EQ(err_.str(), "");
}

// --- XPath --------------------------------------------------------------------------------

TEST_F(XmlUtilTest, NodeListsFollowDocumentOrder) {
  const std::string text = "<r><n>1</n><s><n>2</n></s><n>3</n></r>";
  std::vector<std::string> values;
  // The expression names the inner n first, yet the result follows the text: 1, 2, 3.
  for (const auto& n : xml_.evaluateXpathExpressionAsNodelist(text, "//s/n | /r/n")) {
    values.push_back(*n.textContent());
  }
  EXPECT_EQ(values, std::vector<std::string>({"1", "2", "3"}));
  EXPECT_TRUE(xml_.evaluateXpathExpressionAsNodelist(text, "//none").empty());
  EXPECT_FALSE(xml_.evaluateXpathExpressionAsNode(text, "//none"));
  EXPECT_EQ(xml_.evaluateXpathExpressionAsNode(text, "//n")->textContent(), "1");
}

// A node must keep its tree alive by itself. The document was made inside the call, and clearing
// the list destroys the other nodes, so the copy is all that still holds it.
TEST_F(XmlUtilTest, NodesOutliveTheCallThatMadeThem) {
  std::vector<XmlNode> nodes = xml_.evaluateXpathExpressionAsNodelist("<r><n>a</n><n>b</n></r>", "//n");
  std::optional<XmlNode> second = nodes[1];
  nodes.clear();
  EXPECT_EQ(second->textContent(), "b");
  EXPECT_EQ(xml_.nodeToString(second), "<n>b</n>");
}

TEST_F(XmlUtilTest, ExpressionsThatFail) {
  const std::string text = "<a><b/></a>";
  // Some can't be compiled, some use a prefix, variable or function that isn't known, and some are
  // valid but give a number, a string or a boolean where nodes are needed. All end in the same
  // type of failure.
  for (const char* expression : {"//[", "", "//p:b", "count(//b)", "string(/a)", "1 = 1",
                                 "$v", "nofunction()"}) {
    try {
      xml_.evaluateXpathExpressionAsNodelist(text, expression);
      ADD_FAILURE() << expression;
    } catch (const XPathFailure& f) {
      EXPECT_EQ(f.kind(), "XPathExpressionException") << expression;
      ASSERT_TRUE(f.message()) << expression;
      EXPECT_NE(f.message()->find(expression), std::string::npos) << *f.message();
    }
  }
  // An XPath failure is reported by the exception alone; fatal lines are kept for parsing.
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(out_.str(), "");
}

// The failure's text, or the node names and text contents the expression selects.
std::string selection(XmlUtil& xml, const XmlDocument& document, const std::string& expression) {
  // Puts a result into one string for comparison, such as n=b;n=d; for two nodes, with (none) for
  // a node without content. A failure becomes its text, so equal failures also compare as equal.
  try {
    std::string result;
    for (const auto& node : xml.evaluateXpathExpressionAsNodelist(document, expression)) {
      result += node.name() + "=" + node.textContent().value_or("(none)") + ";";
    }
    return result;
  } catch (const Failure& f) {
    return f.toString();
  }
}

TEST_F(XmlUtilTest, AnExpressionThatFailsFailsTheSameWayEachTime) {
  // Some fail to compile, the others when they are evaluated.
  const XmlDocument first = xml_.parse("<a><b/></a>");
  // This document declares the prefix p and has a p:b element, yet the expression must fail as it
  // does on the first one: declarations in a document don't count for prefixes in an expression.
  const XmlDocument second = xml_.parse("<x xmlns:p=\"u\"><p:b/></x>");
  for (const char* expression : {"//[", "", "//Nm[", "//p:b", "count(//b)", "$v", "nofunction()"}) {
    const std::string failure = selection(xml_, first, expression);
    EXPECT_EQ(failure.rfind("XPathExpressionException: ", 0), 0u) << expression << ": " << failure;
    // Asked again on the same object, so a failed expression that is remembered must report what
    // it did the first time.
    EXPECT_EQ(selection(xml_, first, expression), failure) << expression;
    EXPECT_EQ(selection(xml_, second, expression), failure) << expression;
    try {
      xml_.evaluateXpathExpressionAsNode("<c/>", expression);
      ADD_FAILURE() << expression;
    } catch (const XPathFailure& f) {
      EXPECT_EQ(f.toString(), failure);
    }
  }
  EXPECT_EQ(err_.str(), "");
}

TEST_F(XmlUtilTest, EvaluationsLeaveNothingBehindForTheNext) {
  // Positions, sizes and namespace nodes after failures part-way through an evaluation: each
  // gives what an object that never saw the failures gives.
  const std::string text =
      "<r xmlns:p=\"u\"><n k=\"1\">a</n><n>b</n><m><n>c</n><n>d</n></m></r>";
  const char* const expressions[] = {
      "//n[2]",         "//n[nofunction()]", "//n[last()]", "//m/n[position() = 1]",
      "//n[$v]",        "(//n)[3]",          "//p:n",       "/r/namespace::*",
      "//n[count(x)]",  "//n[@k]",           "//n[",        "//m/n[last()]"};
  const XmlDocument document = xml_.parse(text);
  for (const char* expression : expressions) {
    // A new object for each expression, while xml_ goes through the whole list, so a position or
    // context left behind by an earlier failure shows as a difference.
    XmlUtil once(console_);
    EXPECT_EQ(selection(xml_, document, expression), selection(once, once.parse(text), expression))
        << expression;
  }
  // The position counts within each parent, so this selects b under r and d under m. It also makes
  // sure that the comparisons above are not just of two equal failures.
  EXPECT_EQ(selection(xml_, document, "//n[2]"), "n=b;n=d;");
}

TEST_F(XmlUtilTest, ManyDocumentsAtOnceEachGiveTheirOwnNodes) {
  std::vector<XmlDocument> documents;
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(i);
    // The number of blanks, 0 to 2, varies the shape of neighbouring documents, so their trees are
    // not all alike.
    documents.push_back(xml_.parse("<r><n>" + n + "a</n>" + std::string(i % 3, ' ') + "<n>" + n +
                                   "b</n></r>"));
  }
  // Asked from the last document back to the first, while all 40 are alive. A search context or
  // index left from another document would give that one's numbers.
  for (int i = 39; i >= 0; --i) {
    const std::string n = std::to_string(i);
    EXPECT_EQ(selection(xml_, documents[i], "//n"), "n=" + n + "a;n=" + n + "b;");
    EXPECT_EQ(xml_.evaluateXpathExpressionAsNode(documents[i], "//n[2]")->textContent(), n + "b");
  }
}

// --- extractSchema ------------------------------------------------------------------------

struct SchemaCase {
  const char* name;
  std::string root;
  // The expected text after the last colon; an empty string is a valid answer, not a failure.
  std::string schema;
};

// Test names show the case, not its bytes.
void PrintTo(const SchemaCase& c, std::ostream* os) { *os << c.name; }

class XmlUtilSchemaTest : public XmlUtilTest, public ::testing::WithParamInterface<SchemaCase> {};

// Attributes are visited in their UTF-16 name order, and the first whose name contains xmlns
// decides. Its value is cut at the colons, trailing empty pieces are dropped and the last piece
// left is the schema.
TEST_P(XmlUtilSchemaTest, TakesTheLastPieceOfTheFirstXmlnsAttribute) {
  EXPECT_EQ(xml_.extractSchema(GetParam().root), GetParam().schema);
}

// In IdVisitedFirst, Id comes first but is passed over, as its name lacks xmlns. In
// AnywhereInTheName, axmlnsb sorts before xmlns, so q:r gives r. In UpperCaseFirst, a capital X
// sorts before a small x, so Xxmlns with b:2 gives 2. In PrefixBoundToEmptyValue the p declaration
// comes before q, and its empty value gives an empty schema without a look at the next attribute.
INSTANTIATE_TEST_SUITE_P(
    Schemas, XmlUtilSchemaTest,
    ::testing::Values(
        SchemaCase{"DefaultBeforeXsi",
                   "<Document xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                   "xmlns=\"urn:iso:std:iso:20022:tech:xsd:pacs.008.001.08\"/>",
                   "pacs.008.001.08"},
        SchemaCase{"IdVisitedFirst", "<Document xmlns=\"urn:a:b\" Id=\"x:y\"/>", "b"},
        SchemaCase{"WebAddress", "<Document xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"/>",
                   "//www.w3.org/2001/XMLSchema-instance"},
        SchemaCase{"TrailingColons", "<Document xmlns=\"urn:a:b::\"/>", "b"},
        SchemaCase{"LeadingColon", "<Document xmlns=\":b\"/>", "b"},
        SchemaCase{"NoColon", "<Document xmlns=\"plain\"/>", "plain"},
        SchemaCase{"EmptyValue", "<Document xmlns=\"\"/>", ""},
        SchemaCase{"PrefixBoundToEmptyValue", "<Document xmlns:p=\"\" xmlns:q=\"a:b\"/>", ""},
        SchemaCase{"AnywhereInTheName", "<D axmlnsb=\"q:r\" xmlns=\"s:t\"/>", "r"},
        SchemaCase{"ShorterNameFirst", "<D xmlnsA=\"p:1\" xmlns=\"q:2\"/>", "2"},
        SchemaCase{"UpperCaseFirst", "<D xmlns:z=\"a:1\" Xxmlns=\"b:2\"/>", "2"},
        SchemaCase{"OnlyTheRootCounts", "<D xmlns=\"a:root\"><E xmlns=\"a:child\"/></D>", "root"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(XmlUtilTest, SchemaWithoutXmlnsAttributeIsMissing) {
  EXPECT_THROW(xml_.extractSchema("<Document/>"), MissingValueFailure);
  EXPECT_THROW(xml_.extractSchema("<Document a=\"x:y\" b=\"1\"/>"), MissingValueFailure);
  // The search for xmlns is case-sensitive, so the upper-case name doesn't count.
  EXPECT_THROW(xml_.extractSchema("<Document XMLNS=\"a:b\"/>"), MissingValueFailure);
}

// Pieces that are all empty are all dropped, so a value of colons leaves none and the last index
// is 0 - 1 = -1. An empty value differs: it keeps one empty piece and succeeds.
TEST_F(XmlUtilTest, SchemaOfColonsOnlyIsOutOfBounds) {
  for (const char* value : {":", ":::"}) {
    try {
      xml_.extractSchema(std::string("<Document xmlns=\"") + value + "\"/>");
      ADD_FAILURE() << value;
    } catch (const IndexOutOfBoundsFailure& f) {
      EXPECT_EQ(f.message(), "Index -1 out of bounds for length 0");
    }
  }
}

// What a schema question gives: the schema, or the failure, and what went to standard error.
struct SchemaOutcome {
  std::string result;
  std::string err;
  // Compares both members, so the same failure with another error line counts as a difference.
  bool operator==(const SchemaOutcome&) const = default;
};

// GoogleTest uses this to print both sides when a comparison fails.
std::ostream& operator<<(std::ostream& os, const SchemaOutcome& o) {
  return os << o.result << " | " << o.err;
}

template <class Question>
SchemaOutcome schemaOutcome(std::ostringstream& err, Question question) {
  // The stream must be the one behind the console in use. It is cleared first, so the outcome
  // holds what this question wrote and nothing older.
  err.str("");
  SchemaOutcome outcome;
  try {
    outcome.result = question();
  } catch (const Failure& f) {
    outcome.result = f.toString();
  }
  outcome.err = err.str();
  return outcome;
}

TEST_F(XmlUtilTest, WrittenSchemaIsTheSchemaOfTheWrittenNode) {
  const std::string texts[] = {
      "<Document xmlns:xsi=\"x\" xmlns=\"urn:iso:std:iso:20022:tech:xsd:pacs.008.001.08\"/>",
      "<Document Id=\"a:b\" xmlns=\"urn:a:c\"/>",
      "<Document/>",
      "<Document xmlns=\"\"/>",
      "<Document xmlns=\"\" Id=\"x\" xmlns:q=\"a:b\"/>",
      "<Document xmlns:p=\"\" xmlns:q=\"a:b\"/>",
      "<Document xmlns:xmlfoo=\"a:b\"/>",
      "<Document xmlns:xmlfoo=\"a:b\" xmlns:z=\"c:d\"/>",
      "<Document xmlns=\":\"/>",
      "<Document xmlns=\"urn:a:b::\"/>",
      "<Document axmlnsb=\"q:r\" xmlns=\"s:t\" Xxmlns=\"u:v\"/>",
      "<Document a:xmlns=\"p:q\" xmlns:a=\"r:s\"/>",
      "<Document xmlnsA=\"p:1\" xmlns=\"q:2\"/>",
      "<Document xmlns=\"a:&#10;b&amp;c&lt;d&#9;e&#13;\"/>",
      "<!DOCTYPE Env [<!ENTITY u \"urn:from:entity\">]><Env><Document xmlns=\"&u;\"/></Env>",
      "<Env xmlns=\"urn:e\" xmlns:h=\"urn:h\"><h:AppHdr/><Document h:x=\"1\"><A xmlns=\"\"/>"
      "</Document></Env>",
      "<R><X><Document xmlns=\"a:1.2\"/></X><Document xmlns=\"b:3.4\"/></R>",
      "<Document xmlns:\xC3\x80=\"a:1\" xmlns:\xC3\xA9=\"b:2\" xmlns:Z=\"c:3\"/>",
      "<a>text<!--comment--><?pi data?><![CDATA[x]]></a>",
  };
  // Every node of each text, none, and the document node.
  for (const std::string& text : texts) {
    const XmlDocument document = xml_.parse(text);
    // The list starts with no node at all. It is written as an empty text, so the direct question
    // must fail as parsing an empty text does, fatal line included.
    std::vector<std::optional<XmlNode>> nodes = {std::nullopt};
    for (const char* expression : {"/", "//*", "//@*", "//text()", "//comment()",
                                   "//processing-instruction()", "//namespace::*"}) {
      for (auto& node : xml_.evaluateXpathExpressionAsNodelist(document, expression)) {
        nodes.emplace_back(std::move(node));
      }
    }
    for (const auto& node : nodes) {
      // Reads the schema from the node, without writing it out. It must still act as if it had:
      // for a text or attribute node the written form is usually no XML document, so the same
      // parse failure and the same line are expected.
      const SchemaOutcome direct =
          schemaOutcome(err_, [&] { return xml_.extractWrittenSchema(node); });
      const SchemaOutcome written =
          schemaOutcome(err_, [&] { return xml_.extractSchema(xml_.nodeToString(node)); });
      EXPECT_EQ(direct, written) << text << " at " << (node ? node->name() : "no node");
    }
  }
  EXPECT_EQ(out_.str(), "");
}

// --- nodeToString -------------------------------------------------------------------------

TEST_F(XmlUtilTest, NoNodeWritesNothing) { EXPECT_EQ(xml_.nodeToString(std::nullopt), ""); }

TEST_F(XmlUtilTest, WritesMarkupWithoutDeclarationOrIndentation) {
  const std::string text =
      "<?xml version=\"1.0\"?>\n<a b=\"1\"><c>t</c><!--x--><?p d?><![CDATA[<&]]><e/></a>";
  // CDATA stays CDATA and is not turned into escaped text, and an empty element takes the short
  // form.
  EXPECT_EQ(write(text, "/a"), "<a b=\"1\"><c>t</c><!--x--><?p d?><![CDATA[<&]]><e/></a>");
}

// Without the DOCTYPE a reference to the entity could no longer be resolved, so the written text
// must hold its value instead.
TEST_F(XmlUtilTest, WritesTheDocumentNodeWithoutItsDoctype) {
  EXPECT_EQ(write("<!DOCTYPE a [<!ENTITY e \"v\">]><!--c--><a>&e;</a>", "/"), "<!--c--><a>v</a>");
}

TEST_F(XmlUtilTest, WritesDeclarationsFirstAndLeavesOutRepeatsAndXmlPrefixes) {
  // A declaration is written only if it changes what is in force inside the written part. Under D
  // with the default u, the same default on E is left out, while the empty one on F stays because
  // it undoes u. At the top an empty default changes nothing and goes, but an empty binding of a
  // prefix is kept. Prefixes that begin with xml are dropped.
  struct Case {
    std::string text;
    std::string expression;
    std::string written;
  } cases[] = {
      {"<D Id=\"1\" xmlns:xsi=\"x\" xmlns=\"u\"><E xmlns=\"u\"/><F xmlns=\"\"/></D>", "/D",
       "<D xmlns=\"u\" xmlns:xsi=\"x\" Id=\"1\"><E/><F xmlns=\"\"/></D>"},
      {"<a xmlns=\"\"/>", "/a", "<a/>"},
      {"<a xmlns=\"\" k=\"v\"><b xmlns=\"u\"><c xmlns=\"\"/></b></a>", "/a",
       "<a k=\"v\"><b xmlns=\"u\"><c xmlns=\"\"/></b></a>"},
      {"<a xmlns:xmlfoo=\"v\" xmlns:p=\"w\"/>", "/a", "<a xmlns:p=\"w\"/>"},
      {"<a xmlns:p=\"\"><b xmlns:q=\"\" xmlns:p=\"\"/></a>", "/a", "<a xmlns:p=\"\"><b xmlns:q=\"\"/></a>"},
      {"<a xmlns:p=\"w\"><p:b xmlns:p=\"w\"/><p:c xmlns:p=\"z\"/></a>", "/a",
       "<a xmlns:p=\"w\"><p:b/><p:c xmlns:p=\"z\"/></a>"},
      // A written element does not carry what its ancestors declared.
      {"<Env xmlns=\"urn:e\"><Document/></Env>", "//Document", "<Document/>"},
      {"<Env xmlns=\"urn:e\"><Document xmlns=\"urn:e\"/></Env>", "//Document",
       "<Document xmlns=\"urn:e\"/>"},
  };
  for (const auto& c : cases) EXPECT_EQ(write(c.text, c.expression), c.written) << c.text;
}

TEST_F(XmlUtilTest, EscapesTextAndAttributeValues) {
  // In an attribute, line feed, tab and carriage return must be written as references, since a
  // parser turns the bare characters into blanks. In text the carriage return needs one as well,
  // as it would be read back as a line feed. Quotes in text stay as they are, and so does the
  // single quote in an attribute.
  EXPECT_EQ(write("<a t=\"&lt;&amp;&quot;&#10;&#9;&#13;>'\">&lt;&amp;&gt;&#13;\"'</a>", "/a"),
            "<a t=\"&lt;&amp;&quot;&#10;&#9;&#13;&gt;'\">&lt;&amp;&gt;&#13;\"'</a>");
  // Characters beyond ASCII are written as UTF-8 bytes, not as numeric references.
  EXPECT_EQ(write("<a t=\"\xC3\xA9\">\xE2\x80\x94\xF0\x9F\x98\x80</a>", "/a"),
            "<a t=\"\xC3\xA9\">\xE2\x80\x94\xF0\x9F\x98\x80</a>");
}

TEST_F(XmlUtilTest, WrittenElementParsesBackToTheSameElement) {
  const std::string text =
      "<Env><Document xmlns:xsi=\"x\" xmlns=\"urn:iso:std:iso:20022:tech:xsd:pacs.008.001.08\">"
      "<Nm>A &amp; B</Nm></Document></Env>";
  const std::string written = write(text, "//Document[1]");
  EXPECT_EQ(xml_.extractSchema(written), "pacs.008.001.08");
  // Writing what was written once must change nothing, so the order of attributes and the escapes
  // are stable from the first pass on.
  EXPECT_EQ(write(written, "/Document"), written);
}

TEST(SplitDroppingTrailingEmptyTest, CutsLikeTheSchemaRulesNeed) {
  using V = std::vector<std::string>;
  EXPECT_EQ(splitDroppingTrailingEmpty("a:b:c", ':'), V({"a", "b", "c"}));
  // Only empty pieces at the end are dropped; one between two separators stays and keeps its place
  // in the count.
  EXPECT_EQ(splitDroppingTrailingEmpty("a::b::", ':'), V({"a", "", "b"}));
  EXPECT_EQ(splitDroppingTrailingEmpty(":a", ':'), V({"", "a"}));
  // A text without a separator comes back whole, even when empty, so there is one piece. A text of
  // separators alone gives none, and a caller that takes the last piece must allow for that.
  EXPECT_EQ(splitDroppingTrailingEmpty("", ':'), V({""}));
  EXPECT_EQ(splitDroppingTrailingEmpty("abc", ':'), V({"abc"}));
  EXPECT_EQ(splitDroppingTrailingEmpty(":::", ':'), V());
}

}  // namespace
}  // namespace tolva
