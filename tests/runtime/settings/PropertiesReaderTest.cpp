/*
 * Checks the two readers that turn property files into entries: readProperties for the line
 * format, which can hold several documents, and readPropertiesXml for the XML form. Expected
 * values are written as UTF-8 bytes, whatever the encoding of the input. Broken input has to end
 * in a startup failure that names the file.
 */
#include "runtime/settings/PropertiesReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "runtime/settings/SettingsTestSupport.h"

namespace tolva::settings {
namespace {

using Entries = std::vector<PropertySource::Entry>;

// For texts that hold a single document. Tests that count documents call readProperties directly.
Entries entriesOf(std::string_view text) { return testing::onlyDocument(readProperties(text, "test.properties")); }

TEST(PropertiesReaderTest, SeparatorsBetweenKeyAndValue) {
  struct Case {
    std::string text;
    Entries expected;
  };
  const std::vector<Case> cases = {
      {"a=b", {{"a", "b"}}},
      {"a:b", {{"a", "b"}}},
      {"a b", {{"a", "b"}}},
      {"a\tb", {{"a", "b"}}},
      {"  a  =  b  ", {{"a", "b  "}}},
      {"a = = b", {{"a", "= b"}}},
      {"a  : :b", {{"a", ":b"}}},
      {"a", {{"a", ""}}},
      {"a=", {{"a", ""}}},
      {"a\\=b=c", {{"a=b", "c"}}},
      {"a\\ b c", {{"a b", "c"}}},
      {"a\\:b:c", {{"a:b", "c"}}},
      {"\fa=b", {{"a", "b"}}},
  };
  // A key ends at the first unescaped blank, "=" or ":". Blanks around one separator are skipped
  // and the rest is value, so "a = = b" gives "= b". Blanks at the end of a value are kept.
  for (const auto& c : cases) EXPECT_EQ(entriesOf(c.text), c.expected) << c.text;
}

TEST(PropertiesReaderTest, CommentsBlankLinesAndLineEnds) {
  // LF, CR LF and a lone CR each end a line. A "#" opens a comment only as the first non-blank
  // character of a line.
  EXPECT_EQ(entriesOf("# c\n! c\n   # indented comment\n\n \t\na=1\r\nb=2\rc=3\n#d=4\ne=5 # not a comment"),
            (Entries{{"a", "1"}, {"b", "2"}, {"c", "3"}, {"e", "5 # not a comment"}}));
}

TEST(PropertiesReaderTest, Continuations) {
  // Joining drops the backslash, the line end and the leading blanks of the next line, but keeps
  // the blank before the backslash, hence "one, two,three".
  EXPECT_EQ(entriesOf("a=one, \\\n    two,\\\r\n\tthree\nb=x"), (Entries{{"a", "one, two,three"}, {"b", "x"}}));
  // An even number of backslashes is an escaped backslash, not a continuation.
  EXPECT_EQ(entriesOf("a=x\\\\\nb=y"), (Entries{{"a", "x\\"}, {"b", "y"}}));
  // A continued line that starts with "#" is no comment; a comment line is never continued.
  EXPECT_EQ(entriesOf("a=x\\\n#y\n# c \\\nb=z"), (Entries{{"a", "x#y"}, {"b", "z"}}));
  // A backslash at the very end continues into nothing.
  EXPECT_EQ(entriesOf("a=x\\"), (Entries{{"a", "x"}}));
  // Lines are joined before the key is split off, so even a key may run over two lines.
  EXPECT_EQ(entriesOf("k\\\n  ey=v"), (Entries{{"key", "v"}}));
}

TEST(PropertiesReaderTest, Escapes) {
  // An escape without a special meaning just loses its backslash, so \q gives q.
  EXPECT_EQ(entriesOf(R"(a=\t\n\r\f\\\q\"\')"), (Entries{{"a", "\t\n\r\f\\q\"'"}}));
  EXPECT_EQ(entriesOf(R"(a=\u0041\u00e9\u20AC)"), (Entries{{"a", "A\xC3\xA9\xE2\x82\xAC"}}));
  // The two escapes form one surrogate pair: 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, written as
  // four UTF-8 bytes. Converting each half alone would give invalid UTF-8.
  EXPECT_EQ(entriesOf(R"(\u006b=\uD83D\uDE00)"), (Entries{{"k", "\xF0\x9F\x98\x80"}}));
  // A high surrogate without its partner becomes U+FFFD instead of failing.
  EXPECT_EQ(entriesOf(R"(a=\uD83D)"), (Entries{{"a", "\xEF\xBF\xBD"}}));
}

TEST(PropertiesReaderTest, BytesAreIso88591) {
  EXPECT_EQ(entriesOf("a=\xE9\xC3\xA9"), (Entries{{"a", "\xC3\xA9\xC3\x83\xC2\xA9"}}));
}

TEST(PropertiesReaderTest, LaterDuplicateKeyWinsInFirstPlace) {
  EXPECT_EQ(entriesOf("a=1\nb=2\na=3"), (Entries{{"a", "3"}, {"b", "2"}}));
}

TEST(PropertiesReaderTest, MalformedUnicodeEscapeFails) {
  // Too few digits, a digit that is not hexadecimal, and a bad escape in the key instead of the
  // value.
  for (std::string text : {"a=\\u12", "a=\\u12G4", "\\uZZZZ=b"}) {
    EXPECT_EQ(testing::startupFailureMessage([&] { readProperties(text, "/x/application.properties"); }),
              "Cannot read /x/application.properties: Malformed \\uxxxx encoding.")
        << text;
  }
}

TEST(PropertiesReaderTest, DocumentSeparatorStartsANewDocument) {
  // The neighbouring "!---" and "#---" lines leave no empty document between them, so three
  // documents result. "#--- x" has text after the dashes and is an ordinary comment, which keeps b
  // and c together.
  auto sources = readProperties("a=1\n#---\na=2\n!---\n#---\nb=3\n#--- x\nc=4", "p");
  ASSERT_EQ(sources.size(), 3u);
  EXPECT_EQ(sources[0].entries, (Entries{{"a", "1"}}));
  EXPECT_EQ(sources[1].entries, (Entries{{"a", "2"}}));
  EXPECT_EQ(sources[2].entries, (Entries{{"b", "3"}, {"c", "4"}}));
  // Indented, or next to a comment of the same prefix: only a comment.
  EXPECT_EQ(entriesOf("a=1\n  #---\nb=2\n# note\n#---\nc=3\n!---\n!x\nd=4\n#---\n#x\ne=5"),
            (Entries{{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}}));
  // The comment above the separator uses the other prefix, so the separator still counts.
  EXPECT_EQ(readProperties("a=1\n# note\n!---\nb=2", "p").size(), 2u);
}

TEST(PropertiesReaderTest, XmlEntriesInDocumentOrder) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE properties SYSTEM \"http://java.sun.com/dtd/properties.dtd\">\n"
      "<properties>\n"
      "  <comment>settings</comment>\n"
      "  <entry key=\"tolva.mx-configs.list.bic\">//BICFI, //AnyBIC</entry>\n"
      "  <entry key=\"a\">x &amp; &#233;<![CDATA[<y>]]></entry>\n"
      "  <entry key=\"empty\"/>\n"
      "</properties>\n";
  PropertySource source = readPropertiesXml(xml, "application.xml");
  // The comment element gives no entry. Plain text, the character reference and the CDATA section
  // of one entry are joined into one value, and an entry without content gives empty text.
  EXPECT_EQ(source.entries, (Entries{{"tolva.mx-configs.list.bic", "//BICFI, //AnyBIC"},
                                     {"a", "x & \xC3\xA9<y>"},
                                     {"empty", ""}}));
}

TEST(PropertiesReaderTest, XmlNeverLoadsExternalEntities) {
  const std::string xml =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE properties [<!ENTITY ext SYSTEM \"file:///etc/passwd\">]>\n"
      "<properties><entry key=\"a\">[&ext;]</entry></properties>\n";
  PropertySource source = readPropertiesXml(xml, "application.xml");
  ASSERT_EQ(source.entries.size(), 1u);
  // The test leaves open what stands in place of the reference. It only requires that no content
  // of the named file shows up in the value.
  EXPECT_EQ(source.entries[0].second.find("root:"), std::string::npos);
}

TEST(PropertiesReaderTest, HostileXmlEndsQuicklyAsAFailureAndLoadsNothing) {
  const std::filesystem::path dir = TOLVA_XML_ATTACKS_DIR;
  // The samples are optional, so a build without the directory skips the test instead of failing
  // it.
  if (dir.empty() || !std::filesystem::is_directory(dir)) GTEST_SKIP() << "no hostile XML samples configured";
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".xml") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses keep the compiler from reading this line as a function declaration.
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A steady clock is needed because a change of the system time would distort the measured
    // span.
    const auto start = std::chrono::steady_clock::now();
    std::string message = testing::startupFailureMessage([&] { readPropertiesXml(content, "application.xml"); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << entry.path();
    EXPECT_EQ(message.rfind("Cannot read application.xml: ", 0), 0u) << entry.path() << ": " << message;
    EXPECT_EQ(message.find("root:"), std::string::npos) << entry.path();
  }
}

TEST(PropertiesReaderTest, EntityExpansionBombInAnEntryEndsQuickly) {
  std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE properties [\n<!ENTITY e0 \"0123456789\">\n";
  // Each entity holds the previous one ten times. With 10 characters in e0, e10 would expand to
  // 10^11 characters, so the parser has to stop long before the expansion is complete.
  for (int i = 1; i <= 10; ++i) {
    std::string previous = "&e" + std::to_string(i - 1) + ";";
    std::string ten;
    for (int k = 0; k < 10; ++k) ten += previous;
    xml += "<!ENTITY e" + std::to_string(i) + " \"" + ten + "\">\n";
  }
  xml += "]>\n<properties><entry key=\"k\">&e10;</entry></properties>\n";
  const auto start = std::chrono::steady_clock::now();
  std::string message = testing::startupFailureMessage([&] { readPropertiesXml(xml, "application.xml"); });
  EXPECT_EQ(message.rfind("Cannot read application.xml: invalid XML", 0), 0u) << message;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(PropertiesReaderTest, InternalEntitiesExpand) {
  // Limits on expansion must not rule out entities altogether: a small one declared in the
  // document itself is still replaced.
  PropertySource source = readPropertiesXml(
      "<!DOCTYPE properties [<!ENTITY n \"//Nm\">]><properties><entry key=\"k\">//*&n;</entry></properties>", "a.xml");
  EXPECT_EQ(source.entries, (Entries{{"k", "//*//Nm"}}));
}

TEST(PropertiesReaderTest, XmlThatIsNotThePropertiesFormFails) {
  struct Case {
    std::string xml, message;
  };
  const std::vector<Case> cases = {
      {"<properties><entry key='a'>1</entry>", "invalid XML at line 1: "},
      {"<props/>", "the root element must be <properties>"},
      {"<properties><entry>1</entry></properties>", "an <entry> has no key attribute"},
      {"<properties><item key='a'/></properties>", "unexpected element <item>"},
  };
  for (const auto& c : cases) {
    std::string message = testing::startupFailureMessage([&] { readPropertiesXml(c.xml, "f.xml"); });
    EXPECT_EQ(message.rfind("Cannot read f.xml: " + c.message, 0), 0u) << message;
  }
}

}  // namespace
}  // namespace tolva::settings
