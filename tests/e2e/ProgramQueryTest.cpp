// The whole program answering `query api` one-shot runs against a scripted service: the
// request it sends, the lines it prints for each form of answer, and how it fails.

#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/ProgramFixture.h"
#include "support/Standin.h"

namespace tolva::e2e {
namespace {

using tolva::test::jsonReply;
using tolva::test::rawReply;

using ProgramQueryTest = ProgramFixture;

// Expected opening of a successful run when the answer's export is described as "Scripted list".
// Each label is yellow and its value cyan, and one reset before the line break ends both colours.
const std::string kExportLines = kYellow + "Export: " + kCyan + "Scripted list" + kReset + "\n" + kYellow +
                                 "Published: " + kCyan + "2024-10-01T10:00Z" + kReset + "\n";
// Expected even when no hit follows: the runs with a hit count of 0 and an empty list still end
// with this line.
const std::string kDetails = kYellow + "Details: " + kReset + "\n";

// Builds the expected count line. The colour turns at 1, not at "non-zero": 1 gives red, while 0
// and -1 both give green, so a negative count reads as no detection.
std::string hitCountLine(int count) {
  return (count >= 1 ? kRed : kGreen) + "Hit count: " + std::to_string(count) + kReset + "\n";
}

// The second line break is the empty line that closes each hit. The xml is taken as it will be
// printed, so callers pass text already decoded from JSON, or "null" for a hit without xml.
std::string hitLines(const std::string& xml) { return kCyan + xml + kReset + "\n\n"; }

// What a one-shot run prints when its command failed with a failure that has no message:
// the red failure line, then the red full description.
std::string failedCommandOut(const std::string& prefix, const std::string& kind) {
  // The prefix is whatever the command had printed before it failed, since those lines are kept.
  // The kind stands twice because, with no message, the short line and the full description come
  // out the same; failures with a message differ there, as the 503 test shows.
  return prefix + kRed + kind + kReset + "\n" + kRed + kind + kReset + "\n";
}

// Standard error for the runs below in which a needed part of the answer is absent. Nothing
// follows the type name because this failure has no message.
const std::string kMissingValueErr = kRunnerFailure + "Caused by: NullPointerException\n";

// Checks the request as well as the output, so a change to the path, the body layout or the
// headers shows up here first.
TEST_F(ProgramQueryTest, SendsOneRequestWithBothOptionsAndOneKeyHeader) {
  tolva::test::TestServer& server = startService();
  // Replies are queued before the program starts, because run() returns only once the program has
  // ended and its request has to be answered meanwhile.
  server.enqueue(jsonReply(answerJson(0)));
  ProcessResult result = run({"query", "api", "--searchParam", "wholename", "--searchValue", "Smith"});
  EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
  EXPECT_EQ(result.out, kExportLines + hitCountLine(0) + kDetails);
  EXPECT_EQ(result.err, "");
  std::vector<std::string> raw = server.requests();
  // A fatal check, since the next step reads raw[0] and an empty list would make that access
  // invalid.
  ASSERT_EQ(raw.size(), 1u);
  tolva::test::CapturedRequest request = tolva::test::parseRequest(raw[0]);
  EXPECT_EQ(request.requestLine, "POST /sanctions/query HTTP/1.1");
  EXPECT_EQ(request.body, requestJson("wholename", "Smith"));
  // The number of headers is checked apart from the value: reading one value back would not reveal
  // that the header was sent twice.
  EXPECT_EQ(request.count("Authorization"), 1u);
  EXPECT_EQ(request.header("Authorization"), "ApiKey " + kApiKey);
  EXPECT_EQ(request.count("Content-Type"), 1u);
  EXPECT_EQ(request.header("Content-Type"), "application/json");
}

// Shows how loose arguments and named options end up in the two fields of the request body. The
// printed output is the same for each case, so the body is what tells them apart.
TEST_F(ProgramQueryTest, OptionsBindByNameAndPosition) {
  struct Case {
    std::vector<std::string> args;  // after "query api"
    std::string searchParam;
    std::string searchValue;
  };
  // Several words after a named option are joined with a comma, so "Jane", "Doe" becomes
  // "Jane,Doe", while one argument containing a space stays whole. Positional and named forms can
  // be mixed, and named options may come in either order. "-5" is taken as a value although it
  // starts with a dash, and a third positional argument, "c", is dropped without an error.
  const Case cases[] = {
      {{"wholename", "Smith"}, "wholename", "Smith"},
      {{"wholename", "Jane Doe"}, "wholename", "Jane Doe"},
      {{"--searchParam", "wholename", "--searchValue", "Jane", "Doe"}, "wholename", "Jane,Doe"},
      {{"wholename", "--searchValue", "Jane"}, "wholename", "Jane"},
      {{"--searchValue", "Smith", "--searchParam", "countryCode"}, "countryCode", "Smith"},
      {{"--searchParam", "wholename", "--searchValue", "-5"}, "wholename", "-5"},
      {{"a", "b", "c"}, "a", "b"},
  };
  for (const Case& c : cases) {
    // Each case gets its own service, so the request count below starts from zero and
    // requests()[0] belongs to this case.
    tolva::test::TestServer& server = startService();
    server.enqueue(jsonReply(answerJson(0)));
    std::vector<std::string> args{"query", "api"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult result = run(args);
    // The search value is streamed into the failure text to tell which case of the table failed.
    EXPECT_EQ(result.exitStatus, 0) << c.searchValue << result.out << result.err;
    EXPECT_EQ(result.out, kExportLines + hitCountLine(0) + kDetails) << c.searchValue;
    ASSERT_EQ(server.requests().size(), 1u) << c.searchValue;
    // The body is compared as a whole text, so the order of its members matters too.
    EXPECT_EQ(tolva::test::parseRequest(server.requests()[0]).body, requestJson(c.searchParam, c.searchValue));
  }
}

// Runs three commands in one session. A failed command must leave the session usable, and
// `stacktrace` must report the failure that came before it.
TEST_F(ProgramQueryTest, InteractiveFailurePrintsTwoRedLinesAndStacktraceShowsIt) {
  tolva::test::TestServer& server = startService();
  // The replies are used in the order they are queued: the first query gets the 401, the second
  // the good answer. `stacktrace` sits between them and takes none.
  server.enqueue(rawReply(401, "Unauthorized", {{"Content-Length", "0"}}, ""));
  server.enqueue(jsonReply(answerJson(1)));
  // With no arguments the program reads its commands from the third argument of run(), one per
  // line, and ends when that text runs out.
  ProcessResult result =
      run({}, environment(), "query api wholename Smith\nstacktrace\nquery api wholename Smith\n");
  // The failed command does not affect the exit status here, whereas the same 401 in a one-shot
  // run ends with 1.
  EXPECT_EQ(result.exitStatus, 0);
  const std::string message = "401 Unauthorized: [no body]";
  // The commands are not echoed, so the prompt is directly followed by what a command prints.
  // There are four prompts for three commands, the last one printed before the end of input is
  // met. The hint sits inside red and switches bold on and off around the command name. The
  // `stacktrace` line carries the type name in front of the message and no colour.
  EXPECT_EQ(result.out,
            "tolva:> " + kRed + message + kReset + "\n" + kRed +
                "Details of the error have been omitted. You can use the \x1b[1mstacktrace\x1b[22m command to print "
                "the full stacktrace." +
                kReset + "\n" + "tolva:> " + "HttpClientErrorException.Unauthorized: " + message + "\n" + "tolva:> " +
                kExportLines + hitCountLine(1) + kDetails + "tolva:> ");
  EXPECT_EQ(result.err, "");
  // Three commands but two requests: `stacktrace` reports the stored failure without asking the
  // service again.
  EXPECT_EQ(server.requests().size(), 2u);
  // The failed call's answer was read to its end, so the next call used the same connection.
  EXPECT_EQ(server.acceptedConnections(), 1);
}

// Tests the values on both sides of the colour limit, plus a negative one.
TEST_F(ProgramQueryTest, HitCountLineIsRedFromOneAndGreenBelow) {
  for (int count : {0, 1, -1}) {
    tolva::test::TestServer& server = startService();
    server.enqueue(jsonReply(answerJson(count)));
    ProcessResult result = run({"query", "api", "--searchParam", "wholename", "--searchValue", "Smith"});
    EXPECT_EQ(result.exitStatus, 0) << count;
    EXPECT_EQ(result.out, kExportLines + hitCountLine(count) + kDetails) << count;
    // Drops this round's service before the next round starts another.
    service_.reset();
  }
  // The loop builds its expectation with hitCountLine(), so these two literal lines pin the helper
  // itself. Without them a mistake made alike in helper and program would pass.
  EXPECT_EQ(hitCountLine(0), kGreen + "Hit count: 0" + kReset + "\n");
  EXPECT_EQ(hitCountLine(1), kRed + "Hit count: 1" + kReset + "\n");
}

// Each hit is printed from the list, whatever the count says.
TEST_F(ProgramQueryTest, HitsFollowTheDetailsEachWithAnEmptyLine) {
  struct Case {
    int count;
    std::vector<std::string> hits;
  };
  // The hits are written as they stand inside a JSON string, so a quote is preceded by a backslash
  // and a line break is the two characters \n. The last case claims 3 hits but lists one: the
  // count line must show 3 and one hit must follow.
  const Case cases[] = {
      {0, {}},
      {2, {"<entity id=\\\"1\\\"><name>One</name></entity>", "<entity id=\\\"2\\\"/>"}},
      {3, {"<entity id=\\\"3\\\">\\nsecond line</entity>"}},
  };
  // Maps each JSON-escaped hit to the text expected on the terminal. A hit added to the cases
  // needs an entry here too, because at() throws for a key it does not find.
  const std::map<std::string, std::string> printed{
      {"<entity id=\\\"1\\\"><name>One</name></entity>", "<entity id=\"1\"><name>One</name></entity>"},
      {"<entity id=\\\"2\\\"/>", "<entity id=\"2\"/>"},
      {"<entity id=\\\"3\\\">\\nsecond line</entity>", "<entity id=\"3\">\nsecond line</entity>"},
  };
  for (const Case& c : cases) {
    tolva::test::TestServer& server = startService();
    server.enqueue(jsonReply(answerJson(c.count, c.hits)));
    ProcessResult result = run({"query", "api", "--searchParam", "wholename", "--searchValue", "Smith"});
    EXPECT_EQ(result.exitStatus, 0) << c.count;
    std::string expected = kExportLines + hitCountLine(c.count) + kDetails;
    // Hits are expected in list order, so reordering them in the program would fail the two-hit
    // case.
    for (const std::string& hit : c.hits) expected += hitLines(printed.at(hit));
    EXPECT_EQ(result.out, expected) << c.count;
    EXPECT_EQ(result.err, "") << c.count;
    service_.reset();
  }
}

// Separates missing texts from missing objects: an absent description, date or xml prints the word
// null and the run succeeds, while an absent export or an absent hit list makes it fail in the
// tests further down.
TEST_F(ProgramQueryTest, ExportWithoutDescriptionAndDatePrintsNull) {
  tolva::test::TestServer& server = startService();
  // The export and the hit are present but hold none of the printed members. The members they do
  // hold must not disturb the reading.
  server.enqueue(jsonReply(R"({"hitCount":0,"export":{"globalFileId":1},"sanctions":[{"id":5}]})"));
  ProcessResult result = run({"query", "api", "--searchParam", "wholename", "--searchValue", "Smith"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, kYellow + "Export: " + kCyan + "null" + kReset + "\n" + kYellow + "Published: " + kCyan +
                            "null" + kReset + "\n" + hitCountLine(0) + kDetails + hitLines("null"));
}

// The service's texts keep their line breaks but no other control character, and a lone
// surrogate, which UTF-8 cannot carry, shows as "?".
TEST_F(ProgramQueryTest, ServiceTextsAreShownWithControlsEscaped) {
  tolva::test::TestServer& server = startService();
  server.enqueue(jsonReply(R"({"zz":"a\ud800","hitCount":1,"export":{"description":"List\u001b[2J\r\nTwo\u009b\rx\udc00"},)"
                           R"("sanctions":[{"xml":"<a>\u001b]0;t\u0007\r\n\t</a>\ud800\ud83d\ude00"}]})"));
  ProcessResult result = run({"query", "api", "wholename", "Smith"});
  EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
  EXPECT_EQ(result.out, kYellow + "Export: " + kCyan + "List\\u001B[2J\r\nTwo\\u009B\\u000Dx?" + kReset + "\n" +
                            kYellow + "Published: " + kCyan + "null" + kReset + "\n" + hitCountLine(1) + kDetails +
                            hitLines("<a>\\u001B]0;t\\u0007\r\n\t</a>?\xF0\x9F\x98\x80"));
}

// Failure texts repeat parts of the answer, so they need the same escaping as normal output.
TEST_F(ProgramQueryTest, FailureMessagesQuoteServiceTextsEscaped) {
  struct Case {
    std::string reply;
    std::string message;  // as both reports show it
  };
  // The two cases bring the control characters in by different ways: the reason phrase of the
  // status line, and a JSON string quoted by the parser because a number was expected.
  const Case cases[] = {
      {rawReply(500, "\x1b[2JServer", {{"Content-Length", "0"}}, ""),
       "HttpServerErrorException.InternalServerError: 500 \\u001B[2JServer: [no body]"},
      {jsonReply(R"({"hitCount":"\u001b[8m\ud800"})"),
       "HttpMessageNotReadableException: JSON parse error: Cannot read String value (\"\\u001B[8m?\") as `int`: "
       "not a valid whole number, for SanctionsQueryResponse[\"hitCount\"]"},
  };
  for (const Case& c : cases) {
    tolva::test::TestServer& server = startService();
    server.enqueue(c.reply);
    ProcessResult result = run({"query", "api", "wholename", "Smith"});
    EXPECT_EQ(result.exitStatus, 1) << c.message;
    // The text searched for starts with the type name and ends in a reset, so it matches the
    // second red line, the full description.
    EXPECT_NE(result.out.find(c.message + kReset + "\n"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find(c.message + "\n"), std::string::npos) << result.err;
    // Standard output has escape sequences of its own for colours, so just the injected ones can
    // be searched for. Standard error has no colours, which allows the stricter check for any ESC
    // at all.
    EXPECT_EQ(result.out.find("\x1b[2J"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("\x1b[8m"), std::string::npos) << result.out;
    EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << result.err;
    service_.reset();
  }
}

// The date is converted to UTC and printed with as few parts as its value needs.
TEST_F(ProgramQueryTest, PublicationDateIsPrintedInUtc) {
  struct Case {
    std::string json;  // the generationDate member's value
    std::string printed;
  };
  // Seconds are left out when they are zero, and a fraction is filled up to three or six digits:
  // 5.5 seconds print as 05.500. With offset -01:00, 23:30 on 31 December becomes 00:30 on 1
  // January, so the year changes as well. A bare number counts from the epoch, so 0 gives
  // 1970-01-01. A blank string counts as no date and prints null.
  const Case cases[] = {
      {"\"2024-10-01T12:00:00+02:00\"", "2024-10-01T10:00Z"},
      {"\"2024-10-01T12:00:05.5+02:00\"", "2024-10-01T10:00:05.500Z"},
      {"\"2024-10-01T10:00:00.123456Z\"", "2024-10-01T10:00:00.123456Z"},
      {"\"2024-10-01T12:00:00+02:00[Europe/Paris]\"", "2024-10-01T10:00Z"},
      {"\"2024-12-31T23:30:00-01:00\"", "2025-01-01T00:30Z"},
      {"0", "1970-01-01T00:00Z"},
      {"\"  \"", "null"},
  };
  for (const Case& c : cases) {
    tolva::test::TestServer& server = startService();
    // The value is spliced in without added quotes. That is why the string cases carry their own,
    // and why 0 can stand as a JSON number.
    server.enqueue(jsonReply(R"({"hitCount":0,"export":{"description":"Scripted list","generationDate":)" + c.json +
                             R"(},"sanctions":[]})"));
    ProcessResult result = run({"query", "api", "wholename", "Smith"});
    EXPECT_EQ(result.exitStatus, 0) << c.json << result.out;
    EXPECT_EQ(result.out, kYellow + "Export: " + kCyan + "Scripted list" + kReset + "\n" + kYellow + "Published: " +
                              kCyan + c.printed + kReset + "\n" + hitCountLine(0) + kDetails)
        << c.json;
  }
}

// The content type decides before the body is looked at.
TEST_F(ProgramQueryTest, AnswerThatIsNotJsonFailsBeforeAnyLine) {
  tolva::test::TestServer& server = startService();
  // The body {} would be valid JSON, so the refusal can come from nothing but the text/plain
  // header.
  server.enqueue(rawReply(200, "OK", {{"Content-Type", "text/plain"}, {"Content-Length", "2"}}, "{}"));
  ProcessResult result = run({"query", "api", "wholename", "Smith"});
  EXPECT_EQ(result.exitStatus, 1);
  const std::string message = "Could not extract response: no suitable HttpMessageConverter found for response type [";
  // rfind() with position 0 can match at the start alone, so this asks whether the output begins
  // with the red line. The type name between the brackets is left unchecked.
  EXPECT_EQ(result.out.rfind(kRed + message, 0), 0u) << result.out;
  EXPECT_NE(result.out.find("] and content type [text/plain]" + kReset + "\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.err.rfind(kRunnerFailure + "Caused by: UnknownContentTypeException: Could not extract response", 0),
            0u)
      << result.err;
}

// Covers answers that break off or do not parse, each wrapped in the same outer failure with a
// different cause.
TEST_F(ProgramQueryTest, BrokenAnswerFailsBeforeAnyLine) {
  const std::string kJsonParseError = "HttpMessageNotReadableException: JSON parse error: ";
  struct Case {
    tolva::test::TestServer::Reply reply;
    std::string contentType;  // as the failure names it
    std::string cause;        // the start of its cause
  };
  // The empty reply has no headers, so the failure names application/octet-stream. Three blanks
  // are a parse error, unlike a body of length 0, which counts as no content in a later test. The
  // last reply promises 40 bytes but holds 14, and closing the connection makes the read fail.
  const Case cases[] = {
      {{"", true}, "application/octet-stream", "IOException: "},
      {{jsonReply(R"({"hitCount":)"), false}, "application/json", kJsonParseError},
      {{jsonReply("   "), false}, "application/json", kJsonParseError},
      {{rawReply(200, "OK", {{"Content-Type", "application/json"}, {"Content-Length", "40"}}, R"({"hitCount":1})"),
        true},
       "application/json", "IOException: "},
  };
  for (const Case& c : cases) {
    tolva::test::TestServer& server = startService();
    // Passes the closing flag on with the text. The two I/O cases depend on it, as the program
    // would otherwise have reason to wait for more bytes.
    server.enqueue(c.reply.raw, c.reply.close);
    ProcessResult result = run({"query", "api", "wholename", "Smith"});
    EXPECT_EQ(result.exitStatus, 1) << c.reply.raw;
    // The red failure line comes first: nothing of the answer was printed.
    EXPECT_EQ(result.out.rfind(kRed + "Error while extracting response for type [", 0), 0u) << result.out;
    EXPECT_EQ(result.out.find("Export: "), std::string::npos) << result.out;
    EXPECT_EQ(result.err.rfind(kRunnerFailure + "Caused by: RestClientException: Error while extracting response", 0),
              0u)
        << result.err;
    // The cause follows on a line of its own, and just its start is compared.
    EXPECT_NE(result.err.find("] and content type [" + c.contentType + "]\nCaused by: " + c.cause), std::string::npos)
        << result.err;
  }
}

// All these replies leave the program without an export to print, and they must end alike: no
// normal line, the two red lines, exit status 1.
TEST_F(ProgramQueryTest, AnswerWithoutExportOrContentFailsBeforeAnyLine) {
  // Three ways of having no content (204, length 0 and the literal null) stand beside an object
  // that lacks its export. The redirect points back to the same port, so following it would reach
  // this very service.
  const std::string replies[] = {
      jsonReply(R"({"hitCount":1,"sanctions":[]})"),
      rawReply(204, "No Content", {}, ""),
      rawReply(200, "OK", {{"Content-Type", "application/json"}, {"Content-Length", "0"}}, ""),
      jsonReply("null"),
      // A redirect is not followed: its answer has no content.
      rawReply(302, "Found",
               {{"Location", "https://localhost:" + std::to_string(TOLVA_TEST_PORT) + "/elsewhere"},
                {"Content-Length", "0"}},
               ""),
  };
  for (const std::string& reply : replies) {
    tolva::test::TestServer& server = startService();
    server.enqueue(reply);
    ProcessResult result = run({"query", "api", "--searchParam", "wholename", "--searchValue", "Smith"});
    EXPECT_EQ(result.exitStatus, 1) << reply;
    EXPECT_EQ(result.out, failedCommandOut("", "NullPointerException")) << reply;
    EXPECT_EQ(result.err, kMissingValueErr) << reply;
    // For the redirect this count is the proof: a second request would mean that it was followed.
    EXPECT_EQ(server.requests().size(), 1u);
    service_.reset();
  }
}

// The export and the count are printed before the list is needed, so those lines stay on the
// terminal and the red lines come after them.
TEST_F(ProgramQueryTest, AnswerWithoutHitListFailsAfterTheFourLines) {
  tolva::test::TestServer& server = startService();
  server.enqueue(jsonReply(
      R"({"hitCount":2,"export":{"generationDate":"2024-10-01T12:00:00+02:00","description":"Scripted list"}})"));
  ProcessResult result = run({"query", "api", "--searchParam", "wholename", "--searchValue", "Smith"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, failedCommandOut(kExportLines + hitCountLine(2) + kDetails, "NullPointerException"));
  EXPECT_EQ(result.err, kMissingValueErr);
}

// A null element differs from an object without xml: the object prints "null" and the run goes on,
// the null element ends it. The third hit is valid but must not appear.
TEST_F(ProgramQueryTest, AbsentHitFailsAfterTheHitsBeforeIt) {
  tolva::test::TestServer& server = startService();
  server.enqueue(jsonReply(
      R"({"hitCount":2,"export":{"generationDate":"2024-10-01T12:00:00+02:00","description":"Scripted list"},)"
      R"("sanctions":[{"xml":"<first/>"},null,{"xml":"<third/>"}]})"));
  ProcessResult result = run({"query", "api", "--searchParam", "wholename", "--searchValue", "Smith"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out,
            failedCommandOut(kExportLines + hitCountLine(2) + kDetails + hitLines("<first/>"), "NullPointerException"));
  EXPECT_EQ(result.err, kMissingValueErr);
}

TEST_F(ProgramQueryTest, ErrorStatusFailsTheRunWithBothReports) {
  tolva::test::TestServer& server = startService();
  // The body ends in a line break, which the message shows as <EOL> so that the report stays on
  // one line.
  server.enqueue(rawReply(503, "Service Unavailable", {{"Content-Type", "text/plain"}, {"Content-Length", "5"}},
                          "busy\n"));
  ProcessResult result = run({"query", "api", "--searchParam", "wholename", "--searchValue", "Smith"});
  EXPECT_EQ(result.exitStatus, 1);
  const std::string message = "503 Service Unavailable: \"busy<EOL>\"";
  // The first red line has the message alone, the second puts the type name in front. Standard
  // error repeats the second text without colour.
  EXPECT_EQ(result.out, kRed + message + kReset + "\n" + kRed +
                            "HttpServerErrorException.ServiceUnavailable: " + message + kReset + "\n");
  EXPECT_EQ(result.err, kRunnerFailure + "Caused by: HttpServerErrorException.ServiceUnavailable: " + message + "\n");
}

// Starts its own server in place of startService(), because the point is a certificate the program
// does not accept.
TEST_F(ProgramQueryTest, UntrustedServiceIsRefusedBeforeTheRequestGoesOut) {
  const std::string ca = tolva::test::testCaDir();
  tolva::test::TestServer server(ca + "/untrusted.pem", ca + "/untrusted.key", TOLVA_TEST_PORT);
  ProcessResult result = run({"query", "api", "wholename", "Smith"});
  EXPECT_EQ(result.exitStatus, 1);
  const std::string message = "I/O error on POST request for \"https://localhost:" + std::to_string(TOLVA_TEST_PORT) +
                              "/sanctions/query\": ";
  // The text after the URL is left unchecked; what matters is the kind of failure and the address
  // it names.
  EXPECT_EQ(result.out.rfind(kRed + message, 0), 0u) << result.out;
  EXPECT_EQ(result.err.rfind(kRunnerFailure + "Caused by: ResourceAccessException: " + message, 0), 0u) << result.err;
  // No request arrived, so neither the key nor the searched name was sent to this server.
  EXPECT_EQ(server.requests().size(), 0u);
}

// Both streams are compared in full, so a key showing up anywhere in them would fail the test.
TEST_F(ProgramQueryTest, RejectedKeyFailsTheRunWithoutShowingIt) {
  tolva::test::TestServer& server = startService();
  server.enqueue(rawReply(401, "Unauthorized", {{"Content-Length", "0"}}, ""));
  ProcessResult result = run({"query", "api", "--searchParam", "wholename", "--searchValue", "Smith"});
  EXPECT_EQ(result.exitStatus, 1);
  const std::string message = "401 Unauthorized: [no body]";
  EXPECT_EQ(result.out, kRed + message + kReset + "\n" + kRed + "HttpClientErrorException.Unauthorized: " + message +
                            kReset + "\n");
  EXPECT_EQ(result.err, kRunnerFailure + "Caused by: HttpClientErrorException.Unauthorized: " + message + "\n");
}

// The lines of a text, sorted: the order of several parser messages is not fixed.
std::vector<std::string> sortedLines(const std::string& text) {
  // Cuts at each line break: "b\na\n" gives "b" and "a", then start equals the size and the loop
  // ends, so the final break adds no empty line. A last line without a break is kept, with end set
  // to the size. Empty lines inside the text are kept as well.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// A command whose options do not bind ends with 2, where a command that ran and failed ends with
// 1.
TEST_F(ProgramQueryTest, OptionsThatCannotBeBoundSendNothingAndEndWithTwo) {
  struct Case {
    std::vector<std::string> args;  // after "query api"
    std::vector<std::string> messages;
  };
  // All problems of one command are reported together, a missing option beside an unknown one.
  // "-x" is refused even though both values are already given, in contrast to "-5" above, which is
  // accepted as a value.
  const Case cases[] = {
      {{"--searchParam", "wholename"}, {"Missing mandatory option '--searchValue'"}},
      {{}, {"Missing mandatory option '--searchParam'", "Missing mandatory option '--searchValue'"}},
      {{"--searchParam", "wholename", "--bogus"},
       {"Missing mandatory option '--searchValue'", "Unrecognised option '--bogus'"}},
      {{"wholename", "Smith", "-x"}, {"Unrecognised option '-x'"}},
  };
  // One service is enough for all cases, since none of them should ever reach it.
  tolva::test::TestServer& server = startService();
  for (const Case& c : cases) {
    std::vector<std::string> args{"query", "api"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult result = run(args);
    EXPECT_EQ(result.exitStatus, 2) << c.messages[0];
    std::string expected;
    for (const std::string& m : c.messages) expected += kRed + m + kReset + "\n";
    // Sorting both sides keeps the check on the exact set of lines, repeated ones included, while
    // leaving their order open.
    EXPECT_EQ(sortedLines(result.out), sortedLines(expected));
    EXPECT_EQ(result.err,
              kRunnerFailure + "Caused by: CommandParserExceptionsException: Command parser resulted errors\n");
  }
  // Stricter than counting requests: the program must not even connect before its options are
  // bound.
  EXPECT_EQ(server.acceptedConnections(), 0);
}

TEST_F(ProgramQueryTest, StandInServiceAnswersWithItsTwoHits) {
  tolva::test::Standin standin(kApiKey);
  ProcessResult result = run({"query", "api", "wholename", "Ivan Fictitious"});
  EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
  EXPECT_EQ(result.out,
            kYellow + "Export: " + kCyan + "Tolva stand-in list (fictional entries)" + kReset + "\n" + kYellow +
                "Published: " + kCyan + "2024-10-01T10:00Z" + kReset + "\n" + hitCountLine(2) + kDetails +
                hitLines("<sanctionEntity logicalId=\"1001\"><nameAlias wholeName=\"Ivan Fictitious\" "
                         "firstName=\"Ivan\" lastName=\"Fictitious\"/><citizenship countryIso2Code=\"ZZ\"/>"
                         "<remark>Fictional entry for testing only</remark></sanctionEntity>") +
                hitLines("<sanctionEntity logicalId=\"1002\"><nameAlias wholeName=\"Ivan Fictitious\"/>"
                         "<birthdate birthdate=\"1970-01-01\"/><remark>Fictional alias record</remark>"
                         "</sanctionEntity>"));
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace tolva::e2e
