/*
 * Checks how MxUtil reads the type, the identification and XPath values out of a payment message,
 * from text and from a document parsed once. The fixture's console writes into string streams, so
 * tests compare the error output as well as the results. typeOrFailure turns a failure into its
 * text, which lets one table column hold results and failures alike. The last part asks the same
 * questions of sample files, one Sample row for each file, first of the text and then of one
 * parsed document.
 */
#include "util/MxUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tolva {
namespace {

using Values = std::vector<std::optional<std::string>>;

class MxUtilTest : public ::testing::Test {
 protected:
  std::ostringstream out_;
  std::ostringstream err_;
  // The order of these members matters: the console writes to the two streams above and mx_ works
  // through the console, so each must be built after what it uses.
  Console console_{out_, err_};
  MxUtil mx_{std::make_unique<XmlUtil>(console_)};

  // The failure text of parseMxType, or its result.
  std::string typeOrFailure(const std::string& text) {
    // Only a Failure becomes text; an exception of another type leaves the method and fails the
    // test.
    try {
      return mx_.parseMxType(text);
    } catch (const Failure& f) {
      return f.toString();
    }
  }
};

const std::string kPacs008 = "urn:iso:std:iso:20022:tech:xsd:pacs.008.001.08";

// The attributes are put straight after the element name, so a text that isn't empty must begin
// with a space. Only the creditor has an address, so a search for countries finds one value.
std::string pacs008(const std::string& documentAttributes, const std::string& groupHeader) {
  return "<Document" + documentAttributes + "><FIToFICstmrCdtTrf><GrpHdr>" + groupHeader +
         "</GrpHdr><CdtTrfTxInf><Dbtr><Nm>Alice</Nm></Dbtr><Cdtr><Nm>Bob</Nm>"
         "<PstlAdr><Ctry>DE</Ctry></PstlAdr></Cdtr></CdtTrfTxInf></FIToFICstmrCdtTrf></Document>";
}

// --- parseMxType --------------------------------------------------------------------------

TEST_F(MxUtilTest, TypeOfTheDocumentNamespace) {
  // The type is the part of the namespace after its last colon, cut at the dots, with the first
  // two pieces joined: head.001.001.02 gives head and 001, so head001. An empty first piece
  // counts, which is why a:.b gives just b. Where a Document declares both a default namespace and
  // xsi, the default one is used, whichever is written first.
  struct Case {
    std::string text;
    std::string type;
  } cases[] = {
      {pacs008(" xmlns=\"" + kPacs008 + "\"", ""), "pacs008"},
      {pacs008(" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns=\"" + kPacs008 + "\"",
               ""),
       "pacs008"},
      {"<Envelope xmlns=\"urn:swift:xsd:envelope\"><AppHdr "
       "xmlns=\"urn:iso:std:iso:20022:tech:xsd:head.001.001.02\"/>" +
           pacs008(" xmlns=\"" + kPacs008 + "\"", "") + "</Envelope>",
       "pacs008"},
      // Only the namespace of the XML Schema instance: the address after its scheme.
      {"<Document xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"/>", "//wwww3"},
      {"<Document xmlns=\"urn:x:head.001.001.02\"/>", "head001"},
      // The first Document element of the text, however deep.
      {"<R><X><Document xmlns=\"a:1.2\"/></X><Document xmlns=\"b:3.4\"/></R>", "12"},
      {"<Document xmlns=\"a:.b\"/>", "b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(typeOrFailure(c.text), c.type) << c.text;
  }
  // Reading a type that exists writes nothing to standard error.
  EXPECT_EQ(err_.str(), "");
}

// A Document without a written declaration of its own gives the NullPointerException text, even
// when its parent declares a default namespace. The other failures come from cutting. A lone colon
// leaves no piece, so the last one has index -1. Three dots leave none either, so index 0 fails. A
// name such as pacs, with or without trailing dots, leaves one piece, so index 1 fails. Trailing
// empty pieces are dropped, so urn:a: is read as far as a.
TEST_F(MxUtilTest, TypeFailuresInTheirOrder) {
  struct Case {
    std::string text;
    std::string failure;
  } cases[] = {
      {"<Document/>", "NullPointerException"},
      {"<Env xmlns=\"" + kPacs008 + "\"><Document><A/></Document></Env>", "NullPointerException"},
      {"<Document Id=\"a:b.c\"/>", "NullPointerException"},
      // An empty default namespace is not written out with the element.
      {"<Document xmlns=\"\"/>", "NullPointerException"},
      {"<Document xmlns=\":\"/>", "ArrayIndexOutOfBoundsException: Index -1 out of bounds for length 0"},
      {"<Document xmlns=\"urn:...\"/>", "ArrayIndexOutOfBoundsException: Index 0 out of bounds for length 0"},
      {"<Document xmlns=\"urn:pacs\"/>", "ArrayIndexOutOfBoundsException: Index 1 out of bounds for length 1"},
      {"<Document xmlns=\"urn:pacs..\"/>", "ArrayIndexOutOfBoundsException: Index 1 out of bounds for length 1"},
      {"<Document xmlns=\"urn:a:\"/>", "ArrayIndexOutOfBoundsException: Index 1 out of bounds for length 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(typeOrFailure(c.text), c.failure) << c.text;
  EXPECT_EQ(err_.str(), "");
}

// An element counts as Document only by its name as written, so a prefixed one is not found.
// parseMxDocument then gives an empty text without complaint, and the failure comes when
// parseMxType parses that text.
TEST_F(MxUtilTest, TypeOfATextWithoutDocumentFailsOnTheEmptyText) {
  for (const std::string& text :
       std::vector<std::string>{"<AppHdr xmlns=\"urn:iso:std:iso:20022:tech:xsd:head.001.001.02\"/>",
                                "<p:Document xmlns:p=\"" + kPacs008 + "\"/>"}) {
    err_.str("");
    EXPECT_EQ(mx_.parseMxDocument(text), "");
    // Still empty here, which shows that the fatal line below comes from the type question and not
    // from the search.
    EXPECT_EQ(err_.str(), "");
    EXPECT_EQ(typeOrFailure(text), "SAXParseException: Premature end of file.") << text;
    EXPECT_EQ(err_.str(), "[Fatal Error] :1:1: Premature end of file.\n");
  }
  EXPECT_EQ(out_.str(), "");
}

// The mark is refused when the message itself is parsed, so the failure speaks of the prolog and
// not of an early end of file.
TEST_F(MxUtilTest, TypeOfATextWithAByteOrderMarkFailsInTheFirstParse) {
  EXPECT_EQ(typeOrFailure("\xEF\xBB\xBF" + pacs008(" xmlns=\"" + kPacs008 + "\"", "")),
            "SAXParseException: Content is not allowed in prolog.");
  EXPECT_EQ(err_.str(), "[Fatal Error] :1:1: Content is not allowed in prolog.\n");
}

// The default declaration comes first, then the prefixed one, then Id, whatever their order in the
// text. The parent's urn:e is not carried over, and white space inside the element stays as it
// was.
TEST_F(MxUtilTest, DocumentWrittenWithItsOwnDeclarations) {
  EXPECT_EQ(mx_.parseMxDocument("<Env xmlns=\"urn:e\"><Document Id=\"1\" xmlns:xsi=\"x\" "
                                "xmlns=\"urn:d\">\n <A>1</A></Document></Env>"),
            "<Document xmlns=\"urn:d\" xmlns:xsi=\"x\" Id=\"1\">\n <A>1</A></Document>");
}

TEST_F(MxUtilTest, TypeFailuresOfOneDocumentAreThoseOfTheText) {
  // The type check of a parsed message reads the Document element as it would be written
  // out: what the text operation gives, failures and their standard error line included.
  const std::string texts[] = {
      pacs008(" xmlns=\"" + kPacs008 + "\"", ""),
      "<Document/>",
      "<Document xmlns=\"\"/>",
      "<Document xmlns=\"\" xmlns:p=\"\"/>",
      "<Document xmlns:xmlp=\"a:b.c\"/>",
      "<Env xmlns=\"" + kPacs008 + "\"><Document><A/></Document></Env>",
      "<Document xmlns=\":\"/>",
      "<Document xmlns=\"urn:...\"/>",
      "<Document xmlns=\"urn:pacs\"/>",
      "<AppHdr xmlns=\"urn:iso:std:iso:20022:tech:xsd:head.001.001.02\"/>",
      "<p:Document xmlns:p=\"" + kPacs008 + "\"/>",
  };
  for (const std::string& text : texts) {
    err_.str("");
    const std::string fromText = typeOrFailure(text);
    // Both ways write to the same stream, so the first output is kept before the stream is cleared
    // for the second.
    const std::string textErr = err_.str();
    err_.str("");
    // This parse must succeed for each of the texts; those without a usable Document fail later,
    // in parseMxType.
    const XmlDocument message = mx_.parse(text);
    std::string fromDocument;
    try {
      fromDocument = mx_.parseMxType(message);
    } catch (const Failure& f) {
      fromDocument = f.toString();
    }
    EXPECT_EQ(fromDocument, fromText) << text;
    EXPECT_EQ(err_.str(), textErr) << text;
  }
}

// The text has 65 characters: 17 up to the opening quote, 46 of namespace and 2 to close the tag.
// The fault is placed just after them, at column 66.
TEST_F(MxUtilTest, TextThatIsNotWellFormedFailsInTheOneParse) {
  EXPECT_THROW(mx_.parse("<Document xmlns=\"" + kPacs008 + "\">"), XmlParseFailure);
  EXPECT_EQ(err_.str(),
            "[Fatal Error] :1:66: XML document structures must start and end within the same "
            "entity.\n");
}

// --- parseMsgId ---------------------------------------------------------------------------

TEST_F(MxUtilTest, IdentificationIsTheWholeTextContent) {
  // The identification is not trimmed. Comments and processing instructions inside it are left out
  // and CDATA is joined to the text around it. An empty element gives an empty string, which is
  // not the same as no element, and the first of two wins.
  struct Case {
    std::string groupHeader;
    std::string id;
  } cases[] = {
      {"<MsgId>MSG-1</MsgId>", "MSG-1"},
      {"<MsgId>  MSG 1\n</MsgId>", "  MSG 1\n"},
      {"<MsgId>MSG<!-- note -->-1<?pi x?></MsgId>", "MSG-1"},
      {"<MsgId>A<![CDATA[<&>]]>B</MsgId>", "A<&>B"},
      {"<MsgId/>", ""},
      {"<MsgId>first</MsgId><MsgId>second</MsgId>", "first"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mx_.parseMsgId(pacs008(" xmlns=\"" + kPacs008 + "\"", c.groupHeader)), c.id)
        << c.groupHeader;
  }
}

TEST_F(MxUtilTest, IdentificationMayComeFromALaterDocument) {
  // The first Document has an empty group header, so the search must go on to the second and not
  // stop at the first Document.
  const std::string text = "<R>" + pacs008("", "") + pacs008("", "<MsgId>SECOND</MsgId>") + "</R>";
  EXPECT_EQ(mx_.parseMsgId(text), "SECOND");
}

// Three ways to have no identification: no element, an element whose names carry a prefix, and one
// under another message's root element. Each is a MissingValueFailure, not an empty string.
TEST_F(MxUtilTest, IdentificationMissing) {
  for (const std::string& text : std::vector<std::string>{
           pacs008(" xmlns=\"" + kPacs008 + "\"", ""),
           std::string("<p:Document xmlns:p=\"u\"><p:FIToFICstmrCdtTrf><p:GrpHdr><p:MsgId>X"
                       "</p:MsgId></p:GrpHdr></p:FIToFICstmrCdtTrf></p:Document>"),
           std::string("<Document><FIToFIPmtStsRpt><GrpHdr><MsgId>X</MsgId></GrpHdr>"
                       "</FIToFIPmtStsRpt></Document>"),
       }) {
    EXPECT_THROW(mx_.parseMsgId(text), MissingValueFailure) << text;
  }
}

// --- parseValues --------------------------------------------------------------------------

TEST_F(MxUtilTest, ValuesInDocumentOrder) {
  const std::string text = pacs008(" xmlns=\"" + kPacs008 + "\"", "<MsgId>M</MsgId><InstgAgt><Nm>Agent</Nm></InstgAgt>");
  EXPECT_EQ(mx_.parseValues(text, "//*/Nm"), Values({"Agent", "Alice", "Bob"}));
  EXPECT_EQ(mx_.parseValues(text, "//*/Ctry"), Values({"DE"}));
  EXPECT_EQ(mx_.parseValues(text, "//Nothing"), Values());
  // The document node has no text content, so its value is absent, while a search that selects
  // nothing gives an empty list.
  EXPECT_EQ(mx_.parseValues(text, "/"), Values({std::nullopt}));
  EXPECT_EQ(mx_.parseValues("<a x=\"1\" y=\"2\"><b x=\"3\"/></a>", "//@x"), Values({"1", "3"}));
  // Comments and processing instructions selected directly do give their own text, unlike those
  // inside an element whose content is read.
  EXPECT_EQ(mx_.parseValues("<a><!--c--><?p d?>t</a>", "/a/node()"), Values({"c", "d", "t"}));
}

TEST_F(MxUtilTest, ValuesOfExpressionsThatFail) {
  const std::string text = pacs008("", "");
  // In turn: a prefix without a declaration, a result that is a number and not nodes, and a syntax
  // error.
  EXPECT_THROW(mx_.parseValues(text, "//p:Nm"), XPathFailure);
  EXPECT_THROW(mx_.parseValues(text, "count(//Nm)"), XPathFailure);
  EXPECT_THROW(mx_.parseValues(text, "//Nm["), XPathFailure);
  EXPECT_THROW(mx_.parseValues("<a>", "//Nm"), XmlParseFailure);
  const std::string lines = err_.str();
  // Four calls failed, but only the text that is not well-formed writes a line; XPath failures are
  // reported by the exception alone.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
}

// --- real sample messages -----------------------------------------------------------------

struct Sample {
  const char* file;
  std::string type;  // or the failure's text
  // Absent when parseMsgId is expected to throw MissingValueFailure.
  std::optional<std::string> msgId;
  // In document order with repeats kept, so a name that occurs five times is listed five times.
  Values names;
  Values countries;
};

// Test names show the case, not its bytes.
void PrintTo(const Sample& c, std::ostream* os) { *os << c.file; }

// Reads in binary mode so that line breaks and bytes reach the parser unchanged. A file that can't
// be opened gives an empty text, not an error.
std::string readSample(const char* file) {
  std::ifstream in(std::filesystem::path(TOLVA_SOURCE_DIR) / "tests/data/mx-samples" / file,
                   std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class MxUtilSampleTest : public MxUtilTest, public ::testing::WithParamInterface<Sample> {};

TEST_P(MxUtilSampleTest, ReadsTypeIdentificationNamesAndCountries) {
  const Sample& s = GetParam();
  const std::string text = readSample(s.file);
  // An unreadable file would give the very failure text that kNoDocument expects, so without this
  // check a row of that kind could pass its type check without its sample.
  ASSERT_FALSE(text.empty()) << s.file;
  EXPECT_EQ(typeOrFailure(text), s.type);
  if (s.msgId) {
    EXPECT_EQ(mx_.parseMsgId(text), *s.msgId);
  } else {
    EXPECT_THROW(mx_.parseMsgId(text), MissingValueFailure);
  }
  EXPECT_EQ(mx_.parseValues(text, "//*/Nm"), s.names);
  EXPECT_EQ(mx_.parseValues(text, "//*/Ctry"), s.countries);
  EXPECT_EQ(out_.str(), "");
}

// A screening asks every question of one parsed document and gets the same answers.
TEST_P(MxUtilSampleTest, OneDocumentGivesTheSameAnswers) {
  const Sample& s = GetParam();
  const XmlDocument message = mx_.parse(readSample(s.file));
  std::string type;
  try {
    type = mx_.parseMxType(message);
  } catch (const Failure& f) {
    type = f.toString();
  }
  EXPECT_EQ(type, s.type);
  // The parse succeeded, so the fatal line in these samples comes from the type question, which
  // ends in parsing an empty text. For the others nothing may be written.
  if (s.type.rfind("SAXParseException", 0) == 0) {
    EXPECT_EQ(err_.str(), "[Fatal Error] :1:1: Premature end of file.\n");
  } else {
    EXPECT_EQ(err_.str(), "");
  }
  if (s.msgId) {
    EXPECT_EQ(mx_.parseMsgId(message), *s.msgId);
  } else {
    EXPECT_THROW(mx_.parseMsgId(message), MissingValueFailure);
  }
  // The second round shows that a search leaves the document as it was for the next one.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(mx_.parseValues(message, "//*/Nm"), s.names);
    EXPECT_EQ(mx_.parseValues(message, "//*/Ctry"), s.countries);
  }
  EXPECT_EQ(out_.str(), "");
}

// Expected for samples without an unprefixed Document element, where the type is asked of an empty
// text.
const char* const kNoDocument = "SAXParseException: Premature end of file.";

INSTANTIATE_TEST_SUITE_P(
    Samples, MxUtilSampleTest,
    ::testing::Values(
        Sample{"pacs008-v02-root-default-ns-xsi-pacs008lib.xml", "pacs008", "MSG-001",
               {"Debtor Corp", "Creditor Ltd"}, {}},
        Sample{"pacs008-v07-envelope-message-apphdr-prowide.xml", "pacs008", "823823423",
               {"Lionel Messi", "Manu Ginobili", "JOHN DOE", "Juan Perez", "Mike Smith"},
               {"AR"}},
        Sample{"pacs008-v08-root-default-ns-schemalocation-fednow-moov.xml", "pacs008",
               "20230620011104238Variation04MsgId",
               {"Corporation Bb", "Corporation B", "BankB", "Corporation C"},
               {"US", "US", "US"}},
        Sample{"pacs008-v08-envelope-request-swiftnetbusinessenvelope-phoughton.xml", "pacs008",
               "TTT09010900024", {"Dave", "C"}, {}},
        Sample{"pacs008-v08-envelope-prefixed-head-pacs-ballerina.xml", kNoDocument,
               std::nullopt, {}, {}},
        Sample{"pacs008-v08-tch-rtp-message-no-document-element-moov.xml", kNoDocument,
               std::nullopt, {}, {}},
        Sample{"pacs008-v08-bizmsgenvlp-iso-8859-1-decl-empty-document-pacs008lib.xml",
               "pacs008", std::nullopt, {}, {}},
        Sample{"pacs008-v09-root-default-ns-inline-comments-pm4ml.xml", "pacs008",
               "7e2599df-80a1-4f6e-b381-99536c4d2691",
               {"LAKE CITY BANK", "PAYER_NAME", "LAKE CITY BANK", "EQUITY BANK RWANDA LIMITED",
                "PAYEE_NAME"},
               {}},
        Sample{"pacs008-v09-envelope-prefixed-h-doc-centiglobe.xml", kNoDocument, std::nullopt,
               {}, {}},
        Sample{"pacs008-v10-root-default-ns-xsi-pacs008lib.xml", "pacs008", "MSG-001",
               {"Debtor Corp", "Creditor Ltd"}, {}},
        Sample{"pacs008-v12-envelope-cbpr-schemalocation-comment-ballerina.xml", "pacs008",
               "pacs8bizmsgidr01", {"C Consumer", "Evli"}, {"GB", "FI"}},
        Sample{"pacs002-v11-root-default-ns-moov.xml", "pacs002", std::nullopt, {}, {}},
        Sample{"pacs009-v07-envelope-message-prowide.xml", "pacs009", std::nullopt,
               {"ASDFASD ASDFAS",
                "ASDF AF ASDFSDF\n                            ASDFSDF\n                        ",
                "SDFGS SDFGD", "FFDFDFD DFDFDF", "SDFG SDFGSDFG"},
               {}},
        Sample{"pain001-v03-six-ch-ns-schemalocation-multi-cdttrftxinf-moov.xml",
               "//wwwsix-interbank-clearing", std::nullopt,
               {"Robert Schneider", "PostFinance", "Robert Schneider", "Maria Bernasconi",
                "Robert Schneider", "Robert Schneider SA", "Robert Schneider",
                "Robert Schneider", "Maria Bernasconi", "Maria Bernasconi",
                "Robert Schneider SA", "Maria Bernasconi", "Maria Bernasconi",
                "Robert Schneider SA", "Maria Bernasconi"},
               {"CH", "IT"}},
        Sample{"camt053-v07-envelope-message-prowide.xml", "camt053", std::nullopt,
               {"DFGSDFGDF"}, {}}),
    [](const auto& info) {
      std::string name;
      // GoogleTest allows only letters, digits and underscores in these names, so the hyphens are
      // dropped and the copy stops at the first dot: camt053-v07-envelope-message-prowide.xml
      // becomes camt053v07envelopemessageprowide. The names must also stay distinct after that.
      for (const char* p = info.param.file; *p && *p != '.'; ++p) {
        // The cast is needed because std::isalnum is undefined for negative char values.
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      }
      return name;
    });

}  // namespace
}  // namespace tolva
