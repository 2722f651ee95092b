// The whole program screening directories with `screen mx` against a scripted service:
// listing order, names, result lines and verdicts, and how the first failure ends a run.

#include <gtest/gtest.h>

#include "e2e/ProgramFixture.h"
#include "support/Standin.h"

namespace tolva::e2e {
namespace {

using ProgramRunTest = ProgramFixture;

// What a directory holds, entry by entry, and what screening each entry prints.
struct Entry {
  // Compared with the names found in the directory, so after a rename it must be the new name.
  std::string name;
  std::string expectedOut;  // what screening it prints on standard output
  std::string expectedErr;  // non-empty: screening stops here with this on standard error
};

// The output of screening `directory`: the entries in listing order up to the first that
// fails; the names of the entries read.
struct Expected {
  // Collects the output of the entries read, including what the failing one printed before it
  // stopped.
  std::string out;
  std::string err;
  // Includes the failing entry itself. Its size therefore tells at which position the run is
  // expected to stop.
  std::vector<std::string> read;
};

// The order of a directory listing is not known beforehand, so the expectation is put together
// from the real directory. Call it after all files are written and renamed, or the order it sees
// may not be the one the program meets.
Expected expectedFor(const fs::path& directory, const std::vector<Entry>& entries) {
  Expected expected;
  for (const std::string& name : listingOrder(directory)) {
    for (const Entry& entry : entries) {
      // A name in the directory without a matching entry adds nothing here, so each file a test
      // writes should be described in the list.
      if (entry.name != name) continue;
      expected.read.push_back(name);
      expected.out += entry.expectedOut;
      // Plain assignment is enough, because the loop over the names ends at the first error text
      // that is not empty.
      expected.err = entry.expectedErr;
    }
    // Checked after the entry's output was added, so a failing entry keeps its own lines. With a,
    // bad, c in that order, read becomes {a, bad} and c contributes nothing.
    if (!expected.err.empty()) break;
  }
  return expected;
}

// Two parties with two different countries, which makes four queries per message: two names, then
// two country codes. The request counts below rely on this.
const std::vector<Party> kClean{{"Alice Example", "DE"}, {"Bob Example", "AT"}};
// The second name is the one kHits knows, so this message draws the warning when kHits is in use.
const std::vector<Party> kListed{{"Carol Example", "CH"}, {"Ivan Fictitious", "ZZ"}};
// Hit counts by searched value. Values that are not listed are answered with 0.
const std::map<std::string, int> kHits{{"Ivan Fictitious", 2}};

// One hit among four queries is enough for the warning, and the queries after the hit are still
// made.
TEST_F(ProgramRunTest, ResultLinesAndWarningVerdictInOrderOfListsThenDocument) {
  startScreeningService({{"Bob", 2}});
  writeFile(work() / "m" / "one.xml", pacs008("MSG-1", {{"Alice", "DE"}, {"Bob", "FR"}}));
  ProcessResult result = run({"screen", "mx", "--directory", "m"});
  EXPECT_EQ(result.exitStatus, 0);
  // All names come first and then all countries, each in document order, rather than name and
  // country party by party.
  EXPECT_EQ(result.out, nameLine("one.xml") + resultLine("MSG-1", "wholename", "Alice", 0) +
                            resultLine("MSG-1", "wholename", "Bob", 2) + resultLine("MSG-1", "countryCode", "DE", 0) +
                            resultLine("MSG-1", "countryCode", "FR", 0) + kWarning);
  EXPECT_EQ(result.err, "");
  // The queries reach the service in the same order as the result lines are printed.
  EXPECT_EQ(queriedValues(), (std::vector<std::string>{"Alice", "Bob", "DE", "FR"}));
  // One connection serves every query of the run.
  EXPECT_EQ(service_->acceptedConnections(), 1);
}

// The count is printed as received, -1, but the verdict treats anything below 1 as no hit. The two
// spaces inside the message id must also survive.
TEST_F(ProgramRunTest, AllClearVerdictAndNegativeCountIsNoDetection) {
  startScreeningService({{"Alice", -1}});
  writeFile(work() / "m" / "one.xml", pacs008("MSG 1  spaced", {{"Alice", "DE"}}));
  ProcessResult result = run({"screen", "mx", "--directory", "m"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, nameLine("one.xml") + resultLine("MSG 1  spaced", "wholename", "Alice", -1) +
                            resultLine("MSG 1  spaced", "countryCode", "DE", 0) + kAllClear);
  EXPECT_EQ(result.err, "");
}

TEST_F(ProgramRunTest, EveryQueryCarriesTheFieldListNameAndOneKeyHeader) {
  tolva::test::TestServer& server = startScreeningService({});
  writeFile(work() / "m" / "one.xml", pacs008("MSG-1", {{"Alice", "DE"}}));
  ProcessResult result = run({"screen", "mx", "--directory", "m"});
  EXPECT_EQ(result.exitStatus, 0);
  std::vector<std::string> raw = server.requests();
  // Fatal because the loop indexes bodies, which has two elements, by the position of each
  // request.
  ASSERT_EQ(raw.size(), 2u);
  // The first field of the body changes with the list being searched: names go out as wholename,
  // countries as countryCode.
  const std::string bodies[] = {requestJson("wholename", "Alice"), requestJson("countryCode", "DE")};
  for (std::size_t i = 0; i < raw.size(); ++i) {
    tolva::test::CapturedRequest request = tolva::test::parseRequest(raw[i]);
    EXPECT_EQ(request.requestLine, "POST /sanctions/query HTTP/1.1");
    EXPECT_EQ(request.body, bodies[i]);
    EXPECT_EQ(request.count("Authorization"), 1u);
    EXPECT_EQ(request.header("Authorization"), "ApiKey " + kApiKey);
    EXPECT_EQ(request.header("Content-Type"), "application/json");
  }
}

// Without an option the program screens the directory it runs in. The name lines show bare entry
// names with no directory in front.
TEST_F(ProgramRunTest, NoOptionsScreensTheWorkingDirectoryAndNamesEntriesAlone) {
  startScreeningService(kHits);
  writeFile(work() / "clean.xml", pacs008("MSG-C", kClean));
  writeFile(work() / "listed.xml", pacs008("MSG-L", kListed));
  // Both orders of the two files are acceptable, so the expectation follows the listing.
  Expected expected = expectedFor(work(), {{"clean.xml", screenedOutput("clean.xml", "MSG-C", kClean, kHits), ""},
                                           {"listed.xml", screenedOutput("listed.xml", "MSG-L", kListed, kHits), ""}});
  ProcessResult result = run({"screen", "mx"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, expected.out);
  EXPECT_EQ(result.err, "");
}

TEST_F(ProgramRunTest, DirectoryArgumentsAreJoinedQuotedAndBound) {
  startScreeningService({});
  struct Case {
    std::vector<std::string> args;  // after "screen mx"
    std::string directory;          // the directory they name
  };
  // Loose words are joined with a comma, as for `query api`. A single backslash disappears as an
  // escape and a doubled one leaves one. Quotes around the whole value are removed, while an
  // apostrophe inside it stays. The last value has an opening quote without a closing one, so the
  // quote and the tab remain part of the name.
  const Case cases[] = {
      {{"--directory", "My Data"}, "My Data"},
      {{"a", "b"}, "a,b"},
      {{"--directory", "back\\slash"}, "backslash"},
      {{"--directory", "back\\\\slash"}, "back\\slash"},
      {{"--directory", "O'Brien"}, "O'Brien"},
      {{"--directory", "'My Data'"}, "My Data"},
      {{"--directory", "\"My Data\""}, "My Data"},
      {{"--directory", "'My\tData"}, "'My\tData"},
  };
  for (const Case& c : cases) {
    // The file exists under the expected name alone, so an argument bound to another name would
    // give a report instead of result lines.
    writeFile(work() / c.directory / "one.xml", pacs008("MSG-1", {{"Alice", "DE"}}));
    std::vector<std::string> args{"screen", "mx"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult result = run(args);
    EXPECT_EQ(result.exitStatus, 0) << c.directory;
    EXPECT_EQ(result.out, screenedOutput("one.xml", "MSG-1", {{"Alice", "DE"}}, {})) << c.directory;
    EXPECT_EQ(result.err, "") << c.directory;
    // Several cases name the same directory. Removing it keeps one case from finding what an
    // earlier one left behind.
    fs::remove_all(work() / c.directory);
  }
}

// Follows one value through XML decoding, the terminal output and the JSON body.
TEST_F(ProgramRunTest, ValuesPassThroughXmlAndJsonUnchanged) {
  tolva::test::TestServer& server = startScreeningService({});
  // Entity, quotes, backslash, non-ASCII text and a CDATA section stand in one name. They must
  // come out as one continuous value in which <x> is plain text.
  writeFile(work() / "m" / "one.xml",
            pacs008("MSG-\xC3\x9C", {{"Nowhere Trading &amp; Co \"Zo\xC3\xAB\" \\ <![CDATA[<x>]]>", "DE"}}));
  ProcessResult result = run({"screen", "mx", "--directory", "m"});
  EXPECT_EQ(result.exitStatus, 0);
  const std::string value = "Nowhere Trading & Co \"Zo\xC3\xAB\" \\ <x>";
  EXPECT_EQ(result.out, nameLine("one.xml") + resultLine("MSG-\xC3\x9C", "wholename", value, 0) +
                            resultLine("MSG-\xC3\x9C", "countryCode", "DE", 0) + kAllClear);
  ASSERT_EQ(server.requests().size(), 2u);
  // The body is spelled out here to fix the escaping: quotes and backslashes get a backslash,
  // while &, < and > and the UTF-8 bytes go out as they are.
  EXPECT_EQ(tolva::test::parseRequest(server.requests()[0]).body,
            "{\"searchParam\":\"wholename\",\"searchValue\":\"Nowhere Trading & Co \\\"Zo\xC3\xAB\\\" \\\\ <x>\"}");
}

TEST_F(ProgramRunTest, LongValueGoesOutInChunksOfAtMost4096Bytes) {
  tolva::test::TestServer& server = startScreeningService({});
  // Longer than two full chunks, 2 * 4096 = 8192 bytes, so the body cannot fit into two.
  const std::string name(9000, 'N');
  writeFile(work() / "m" / "one.xml", pacs008("MSG-1", {{name, "DE"}}));
  ProcessResult result = run({"screen", "mx", "--directory", "m"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, screenedOutput("one.xml", "MSG-1", {{name, "DE"}}, {}));
  ASSERT_EQ(server.requests().size(), 2u);
  tolva::test::CapturedRequest request = tolva::test::parseRequest(server.requests()[0]);
  EXPECT_TRUE(request.chunked);
  // A chunked request must not carry a length as well, as HTTP/1.1 forbids sending both.
  EXPECT_EQ(request.count("Content-Length"), 0u);
  EXPECT_EQ(request.body, requestJson("wholename", name));
  std::size_t total = 0;
  // Each chunk is held to the limit, and the sum shows that no byte of the body was lost or
  // repeated.
  for (std::size_t size : request.chunkSizes) {
    EXPECT_LE(size, 4096u);
    total += size;
  }
  EXPECT_EQ(total, request.body.size());
  // The body is a little over 9000 bytes, and at most 4096 per chunk makes three the smallest
  // possible number. More are allowed.
  EXPECT_GE(request.chunkSizes.size(), 3u);
}

TEST_F(ProgramRunTest, ExampleMessagesAgainstTheStandInService) {
  tolva::test::Standin standin(kApiKey);
  fs::create_directories(work() / "messages");
  for (const std::string name : {"pacs008-clean.xml", "pacs008-listed-creditor.xml"}) {
    // Copies the messages from the source tree, so the parties and message ids below must be kept
    // in step with those example files.
    fs::copy_file(fs::path(TOLVA_SOURCE_DIR) / "examples" / "messages" / name, work() / "messages" / name);
  }
  const std::vector<Party> clean{{"Maria Example", "CH"}, {"Bluewater Supplies AG", "CH"}};
  const std::vector<Party> listed{{"Northwind Trading GmbH", "DE"}, {"Ivan Fictitious", "AT"}};
  Expected expected = expectedFor(
      work() / "messages",
      {{"pacs008-clean.xml", screenedOutput("pacs008-clean.xml", "TOLVA-DEMO-20241001-0002", clean, {}), ""},
       {"pacs008-listed-creditor.xml",
        screenedOutput("pacs008-listed-creditor.xml", "TOLVA-DEMO-20241001-0001", listed, {{"Ivan Fictitious", 2}}),
        ""}});
  ProcessResult result = run({"screen", "mx", "--directory", "messages"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, expected.out);
  EXPECT_EQ(result.err, "");
}

// With no entry there is no name line and no verdict either, and the run still counts as
// successful.
TEST_F(ProgramRunTest, EmptyDirectoryPrintsNothing) {
  tolva::test::TestServer& server = startScreeningService({});
  fs::create_directories(work() / "empty");
  ProcessResult result = run({"screen", "mx", "--directory", "empty"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(server.requests().size(), 0u);
}

TEST_F(ProgramRunTest, DirectoryThatCannotBeListedGivesOneReportAndCompletes) {
  startScreeningService({});
  // A regular file that is itself a valid message: naming it as the directory must give a report,
  // not screen it.
  writeFile(work() / "file.xml", pacs008("MSG-1", kClean));
  struct Case {
    std::string directory;
    std::string report;
  };
  // The reports show the path as it was typed, not made absolute.
  const Case cases[] = {
      {"missing", "NoSuchFileException: missing: No such file or directory\n"},
      {"file.xml", "NotDirectoryException: file.xml: Not a directory\n"},
  };
  for (const Case& c : cases) {
    ProcessResult result = run({"screen", "mx", "--directory", c.directory});
    // The failure sets the exit status, but standard output stays empty: `screen mx` reports on
    // standard error, without the red lines that `query api` prints.
    EXPECT_EQ(result.exitStatus, 1) << c.directory;
    EXPECT_EQ(result.out, "") << c.directory;
    EXPECT_EQ(result.err, c.report) << c.directory;
  }
  EXPECT_EQ(service_->requests().size(), 0u);
}

TEST_F(ProgramRunTest, InvalidUtf8EntryEndsTheRunWithoutItsNameLine) {
  startScreeningService(kHits);
  writeFile(work() / "m" / "a.xml", pacs008("MSG-A", kClean));
  // <Document> takes up bytes 0 to 9, so the bad sequence starts at offset 10, the number in the
  // report. 0xC3 opens a two-byte character, but 0x28 cannot continue one.
  writeFile(work() / "m" / "b.xml", "<Document>\xC3\x28</Document>");
  writeFile(work() / "m" / "c.xml", pacs008("MSG-C", kListed));
  // The entry may end up under another name, so everything below uses the returned one and no
  // longer "b.xml".
  const std::string bad = moveIntoMiddle(work() / "m", "b.xml");
  // The bad entry has no output of its own: the text is checked before its name line is printed.
  // Failures of the XML parser come after that line, as a later test shows.
  Expected expected = expectedFor(
      work() / "m",
      {{"a.xml", screenedOutput("a.xml", "MSG-A", kClean, kHits), ""},
       {bad, "", "MalformedInputException: Input length = 1: m/" + bad + " is not valid UTF-8 at byte offset 10\n"},
       {"c.xml", screenedOutput("c.xml", "MSG-C", kListed, kHits), ""}});
  // Makes sure that the bad entry is second of three. Otherwise the run would not show both that
  // earlier entries are kept and that later ones are not read.
  ASSERT_EQ(expected.read.size(), 2u);
  ProcessResult result = run({"screen", "mx", "--directory", "m"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, expected.out);
  EXPECT_EQ(result.err, expected.err);
  // Only the good entry before the bad one was queried.
  EXPECT_EQ(service_->requests().size(), 4u);
}

// A directory is not skipped and not entered; it fails like an entry that cannot be read.
TEST_F(ProgramRunTest, SubDirectoryEndsTheRunAtItsTurn) {
  startScreeningService(kHits);
  writeFile(work() / "m" / "a.xml", pacs008("MSG-A", kClean));
  fs::create_directories(work() / "m" / "sub");
  // A valid message, there to reveal a descent into the sub-directory: its id would then turn up
  // in the output.
  writeFile(work() / "m" / "sub" / "inner.xml", pacs008("MSG-I", kClean));
  writeFile(work() / "m" / "c.xml", pacs008("MSG-C", kListed));
  const std::string sub = moveIntoMiddle(work() / "m", "sub");
  Expected expected = expectedFor(work() / "m", {{"a.xml", screenedOutput("a.xml", "MSG-A", kClean, kHits), ""},
                                                 {sub, "", "IOException: m/" + sub + ": Is a directory\n"},
                                                 {"c.xml", screenedOutput("c.xml", "MSG-C", kListed, kHits), ""}});
  ASSERT_EQ(expected.read.size(), 2u);
  ProcessResult result = run({"screen", "mx", "--directory", "m"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, expected.out);
  EXPECT_EQ(result.err, expected.err);
  EXPECT_EQ(result.out.find("MSG-I"), std::string::npos);
}

TEST_F(ProgramRunTest, DanglingLinkEndsTheRunWithItsReport) {
  startScreeningService({});
  fs::create_directories(work() / "m");
  // The target is never created. The report has to name the link, not the file it points to.
  fs::create_symlink(work() / "nowhere.xml", work() / "m" / "link.xml");
  ProcessResult result = run({"screen", "mx", "--directory", "m"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "NoSuchFileException: m/link.xml: No such file or directory\n");
}

// The text is valid UTF-8 in each case, so the name line appears, and the failure comes while the
// message is taken apart and before its first query.
TEST_F(ProgramRunTest, MessageThatCannotBeScreenedGivesNameLineAndReportWithoutQueries) {
  struct Case {
    std::string text;
    std::string report;
  };
  const std::string group =
      "<FIToFICstmrCdtTrf><GrpHdr><MsgId>M</MsgId></GrpHdr><Dbtr><Nm>A</Nm></Dbtr></FIToFICstmrCdtTrf>";
  // In order: no message id; a root that is not Document, which leaves the parser with empty
  // input; no namespace; a namespace without a dot, so that splitting it gives one part and index
  // 1 does not exist; and a closing tag without its ">". That last text is 138 characters long, so
  // the parser points to column 139, just past its end.
  const Case cases[] = {
      {"<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pacs.008.001.08\"><FIToFICstmrCdtTrf><GrpHdr/>"
       "<Dbtr><Nm>A</Nm></Dbtr></FIToFICstmrCdtTrf></Document>",
       "NullPointerException\n"},
      {"<Other>" + group + "</Other>",
       "[Fatal Error] :1:1: Premature end of file.\nSAXParseException: Premature end of file.\n"},
      {"<Document>" + group + "</Document>", "NullPointerException\n"},
      {"<Document xmlns=\"urn:pacs008\">" + group + "</Document>",
       "ArrayIndexOutOfBoundsException: Index 1 out of bounds for length 1\n"},
      {"<Document xmlns=\"urn:x:pacs.008\">" + group + "</Document",
       "[Fatal Error] :1:139: XML document structures must start and end within the same entity.\n"
       "SAXParseException: XML document structures must start and end within the same entity.\n"},
  };
  tolva::test::TestServer& server = startScreeningService({});
  for (const Case& c : cases) {
    // Written to the same name each round, so the directory holds exactly one message.
    writeFile(work() / "m" / "x.xml", c.text);
    ProcessResult result = run({"screen", "mx", "--directory", "m"});
    EXPECT_EQ(result.exitStatus, 1) << c.text;
    EXPECT_EQ(result.out, nameLine("x.xml")) << c.text;
    // For the three parser failures the parser's own [Fatal Error] line comes first, and the
    // report repeats its message.
    EXPECT_EQ(result.err, c.report) << c.text;
  }
  // Counted over all cases, since they share one service.
  EXPECT_EQ(server.requests().size(), 0u);
}

// A crafted message must not drive the terminal: control characters from the message and
// from file names are shown as visible escapes, while the service receives the value exactly.
// (ESC itself cannot stand in an XML 1.0 message, not even as a character reference; U+009B
// is the one-character form of ESC "[".)
TEST_F(ProgramRunTest, ControlCharactersFromMessagesAndFileNamesAreShownEscaped) {
  // CSI 8m would hide the rest of the line, CR and LF would forge a line of their own.
  const std::string name = "Eve&#x9b;8m&#13;&#10;\xC2\x9B" "32mOK";
  // The literal is split after \x9B because the 8 that follows would otherwise be read as another
  // hex digit. The message gives U+009B once as a character reference and once as raw bytes, and
  // both must arrive as the same two bytes. CR and LF are already JSON escapes here.
  const std::string sent = "Eve\xC2\x9B" "8m\\r\\n\xC2\x9B" "32mOK";  // as the request body holds it
  // A CR LF pair is escaped here, although texts from the service keep theirs: a name belongs on a
  // single result line.
  const std::string shown = "Eve\\u009B8m\\u000D\\u000A\\u009B32mOK";
  // The service is keyed by the value as it stands in the body, so the hit is reported only if the
  // value arrived exactly.
  tolva::test::TestServer& server = startScreeningService({{sent, 1}});
  const std::string fileName = "a\x1b[2J\nb.xml";
  writeFile(work() / "m" / fileName, pacs008("M&#x85;\t1", {{name, "DE"}}));
  ProcessResult result = run({"screen", "mx", "--directory", "m"});
  EXPECT_EQ(result.exitStatus, 0);
  // The tab in the message id passes through, while U+0085, a line break to some terminals, is
  // escaped.
  const std::string msgId = "M\\u0085\t1";
  EXPECT_EQ(result.out, nameLine("a\\u001B[2J\\u000Ab.xml") + resultLine(msgId, "wholename", shown, 1) +
                            resultLine(msgId, "countryCode", "DE", 0) + kWarning);
  EXPECT_EQ(result.err, "");
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(tolva::test::parseRequest(server.requests()[0]).body, requestJson("wholename", sent));
}

// Names of files also reach standard error through the reports, here with an ESC sequence and a
// CR.
TEST_F(ProgramRunTest, FailureReportQuotesFileNamesEscaped) {
  startScreeningService({});
  writeFile(work() / "m" / "b\x1b[8m\r.xml", "<Document>\xC3\x28</Document>");
  ProcessResult result = run({"screen", "mx", "--directory", "m"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "MalformedInputException: Input length = 1: m/b\\u001B[8m\\u000D.xml is not valid UTF-8 at byte offset 10\n");
}

// Files are read as UTF-8 whatever they declare. If ISO-8859-1 were followed, the two bytes of one
// accented letter would turn into two characters, in the output and in the query.
TEST_F(ProgramRunTest, EncodingDeclarationChangesNothing) {
  startScreeningService({});
  writeFile(work() / "m" / "x.xml",
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Document xmlns=\"urn:x:pacs.008\">"
            "<FIToFICstmrCdtTrf><GrpHdr><MsgId>Zo\xC3\xAB</MsgId></GrpHdr><Dbtr><Nm>Bj\xC3\xB6rk</Nm></Dbtr>"
            "</FIToFICstmrCdtTrf></Document>");
  ProcessResult result = run({"screen", "mx", "--directory", "m"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, nameLine("x.xml") + resultLine("Zo\xC3\xAB", "wholename", "Bj\xC3\xB6rk", 0) + kAllClear);
  // The message names no country, so a single query is made.
  EXPECT_EQ(queriedValues(), (std::vector<std::string>{"Bj\xC3\xB6rk"}));
}

TEST_F(ProgramRunTest, InteractiveScreeningFailureIsReportedByTheCommandAlone) {
  startScreeningService({});
  writeFile(work() / "m" / "one.xml", pacs008("MSG-1", {{"Alice", "DE"}}));
  // The first command fails and the second must still run in the same session.
  ProcessResult result = run({}, environment(), "screen mx --directory missing\nscreen mx --directory m\n");
  EXPECT_EQ(result.exitStatus, 0);
  // Two prompts stand side by side because the failed screening writes nothing to standard output.
  // The shell adds neither red lines nor the stacktrace hint, which it does for a failed `query
  // api`.
  EXPECT_EQ(result.out,
            "tolva:> tolva:> " + screenedOutput("one.xml", "MSG-1", {{"Alice", "DE"}}, {}) + "tolva:> ");
  EXPECT_EQ(result.err, "NoSuchFileException: missing: No such file or directory\n");
}

// A leading dot does not exempt an entry from screening.
TEST_F(ProgramRunTest, HiddenEntryIsScreenedLikeAnyOther) {
  startScreeningService(kHits);
  writeFile(work() / "m" / ".hidden.xml", pacs008("MSG-H", kListed));
  ProcessResult result = run({"screen", "mx", "--directory", "m"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, screenedOutput(".hidden.xml", "MSG-H", kListed, kHits));
  EXPECT_EQ(result.err, "");
}

// The mark is valid UTF-8, so the file passes the encoding check and its name line is printed. It
// is the XML parser that refuses the text before the first tag.
TEST_F(ProgramRunTest, ByteOrderMarkGivesNameLineThenParserLineAndReport) {
  tolva::test::TestServer& server = startScreeningService({});
  writeFile(work() / "m" / "bom.xml", "\xEF\xBB\xBF" + pacs008("MSG-B", kClean));
  ProcessResult result = run({"screen", "mx", "--directory", "m"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, nameLine("bom.xml"));
  EXPECT_EQ(result.err,
            "[Fatal Error] :1:1: Content is not allowed in prolog.\n"
            "SAXParseException: Content is not allowed in prolog.\n");
  EXPECT_EQ(server.requests().size(), 0u);
}

TEST_F(ProgramRunTest, FailedSecondCallKeepsFirstLineGivesNoVerdictAndReadsNoFurtherEntry) {
  // The second argument lists the values whose query is answered with status 500.
  startScreeningService({}, {"Bob Fails"});
  const std::vector<Party> failing{{"Alice First", "DE"}, {"Bob Fails", "FR"}};
  writeFile(work() / "m" / "a.xml", pacs008("MSG-A", kClean));
  writeFile(work() / "m" / "f.xml", pacs008("MSG-F", failing));
  writeFile(work() / "m" / "c.xml", pacs008("MSG-C", kClean));
  const std::string f = moveIntoMiddle(work() / "m", "f.xml");
  const std::string report = "HttpServerErrorException.InternalServerError: 500 Internal Server Error: [no body]\n";
  // The failing entry shows its name line and the result that came before the failure, but no
  // verdict.
  Expected expected = expectedFor(
      work() / "m", {{"a.xml", screenedOutput("a.xml", "MSG-A", kClean, {}), ""},
                     {f, nameLine(f) + resultLine("MSG-F", "wholename", "Alice First", 0), report},
                     {"c.xml", screenedOutput("c.xml", "MSG-C", kClean, {}), ""}});
  ASSERT_EQ(expected.read.size(), 2u);
  ProcessResult result = run({"screen", "mx", "--directory", "m"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, expected.out);
  EXPECT_EQ(result.err, expected.err);
  std::vector<std::string> values = queriedValues();
  // back() on an empty vector is undefined, hence the fatal check.
  ASSERT_FALSE(values.empty());
  EXPECT_EQ(values.back(), "Bob Fails");
  // Four queries for a.xml, then the two names of the failing message. The countries of that
  // message and the whole of c.xml are never asked for.
  EXPECT_EQ(values.size(), 4u + 2u);
}

TEST_F(ProgramRunTest, RejectedKeyIsReportedWithoutShowingIt) {
  tolva::test::TestServer& server = startService();
  // A handler answers any number of requests, so a program that carried on after the 401 would be
  // caught by the count below rather than by a missing reply.
  server.setHandler([](const std::string&) {
    return tolva::test::TestServer::Reply{tolva::test::rawReply(401, "Unauthorized", {{"Content-Length", "0"}}, ""),
                                          false};
  });
  writeFile(work() / "m" / "one.xml", pacs008("MSG-1", kClean));
  ProcessResult result = run({"screen", "mx", "--directory", "m"});
  EXPECT_EQ(result.exitStatus, 1);
  // The name line is out before the first query, so it stays although no result follows.
  EXPECT_EQ(result.out, nameLine("one.xml"));
  EXPECT_EQ(result.err, "HttpClientErrorException.Unauthorized: 401 Unauthorized: [no body]\n");
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(ProgramRunTest, UnreachableServiceIsReportedWithoutShowingTheKey) {
  // Nothing listens on the port.
  writeFile(work() / "m" / "one.xml", pacs008("MSG-1", kClean));
  ProcessResult result = run({"screen", "mx", "--directory", "m"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, nameLine("one.xml"));
  const std::string start = "ResourceAccessException: I/O error on POST request for \"https://localhost:" +
                            std::to_string(TOLVA_TEST_PORT) + "/sanctions/query\": ";
  // The wording after the URL is left open. The output also ends here without a result line,
  // because the first query already fails.
  EXPECT_EQ(result.err.rfind(start, 0), 0u) << result.err;
}

}  // namespace
}  // namespace tolva::e2e
