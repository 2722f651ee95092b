// The whole program's settings seen from outside: the order of the field lists, files in the
// working directory and its config directory, where the API key comes from, and start-up
// failures.

#include <gtest/gtest.h>

#include "e2e/ProgramFixture.h"
#include "support/HostileYaml.h"

namespace tolva::e2e {
namespace {

using ProgramSettingsTest = ProgramFixture;

// Countries before names in document order, a BIC, and four parties: the creditor before
// the debtor, and an ultimate debtor.
const std::string kMessage =
    "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pacs.008.001.08\"><FIToFICstmrCdtTrf>"
    "<GrpHdr><MsgId>MSG-S</MsgId></GrpHdr><CdtTrfTxInf>"
    "<Cdtr><PstlAdr><Ctry>AT</Ctry></PstlAdr><Nm>Carol Creditor</Nm></Cdtr>"
    "<CdtrAgt><FinInstnId><BICFI>TOLVDEFFXXX</BICFI></FinInstnId></CdtrAgt>"
    "<Dbtr><PstlAdr><Ctry>DE</Ctry></PstlAdr><Nm>Dave Debtor</Nm></Dbtr>"
    "<UltmtDbtr><Nm>Uma Ultimate</Nm></UltmtDbtr>"
    "</CdtTrfTxInf></FIToFICstmrCdtTrf></Document>";

// Fixes the message id and the last argument of resultLine, so an expectation in this file names
// just the list and the value, in the order the program should print them.
std::string line(const std::string& list, const std::string& value) { return resultLine("MSG-S", list, value, 0); }

// Two orders combine here: the lists follow one another, names first, while the values inside a
// list follow the document. Carol therefore precedes Dave and AT precedes DE, because kMessage
// puts the creditor before the debtor.
const std::string kBuiltInLines = line("wholename", "Carol Creditor") + line("wholename", "Dave Debtor") +
                                  line("wholename", "Uma Ultimate") + line("countryCode", "AT") +
                                  line("countryCode", "DE");

// Fixture for tests that vary the settings and keep the message fixed. A test writes settings
// files or fills extraEnvironment_, calls screenedLines(), and compares the lines that come back;
// their order is part of what is compared.
class ProgramSettingsScreenTest : public ProgramFixture {
 protected:
  // The base fixture is constructed first, so work() can be used here, and the message is in place
  // before a test body writes its settings beside it.
  ProgramSettingsScreenTest() { writeFile(work() / "m" / "s.xml", kMessage); }

  // Screens the one message and returns what it printed between its name line and verdict.
  std::string screenedLines() {
    // Called on every screening, so a test may change files or extraEnvironment_ and screen again;
    // each run is a new process that reads the settings as they stand at that moment.
    startScreeningService({});
    ProcessResult result = run({"screen", "mx", "--directory", "m"}, environment(extraEnvironment_));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    const std::string head = nameLine("s.xml");
    // Guards the size arithmetic below: with output shorter than the head and the verdict
    // together, the unsigned subtractions could wrap round, and substr would throw or return the
    // wrong part. ADD_FAILURE with a return is used because the ASSERT macros need a function that
    // returns void.
    if (result.out.size() < head.size() + kAllClear.size()) {
      ADD_FAILURE() << "too short: " << result.out;
      return result.out;
    }
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that does not scan the rest of the output.
    EXPECT_EQ(result.out.rfind(head, 0), 0u) << result.out;
    EXPECT_EQ(result.out.substr(result.out.size() - kAllClear.size()), kAllClear) << result.out;
    return result.out.substr(head.size(), result.out.size() - head.size() - kAllClear.size());
  }

  std::map<std::string, std::string> extraEnvironment_;  // added to the environment of the run
};

// No settings file is written, so just the built-in lists apply. In kMessage each country stands
// before its party's name, so a walk in pure document order would print AT before Carol Creditor
// and fail here.
TEST_F(ProgramSettingsScreenTest, BuiltInListsVisitNamesBeforeCountries) {
  EXPECT_EQ(screenedLines(), kBuiltInLines);
}

// A list under a new name is added to the built-in ones and does not replace them: the BIC line
// appears in front and the five built-in lines follow unchanged.
TEST_F(ProgramSettingsScreenTest, FieldListAddedInWorkingDirectoryComesFirst) {
  writeFile(work() / "application.yml",
            "tolva:\n"
            "  mx-configs:\n"
            "    list:\n"
            "      bic:\n"
            "        - //*/BICFI\n");
  EXPECT_EQ(screenedLines(), line("bic", "TOLVDEFFXXX") + kBuiltInLines);
}

// A list given again under a built-in name replaces its expressions as a whole, so Uma Ultimate
// disappears. The value is split at the comma and the spaces around each part are dropped. Results
// follow the order of the expressions, which puts Dave before Carol although the document has
// Carol first.
TEST_F(ProgramSettingsScreenTest, PropertiesInConfigDirectoryReplaceTheBuiltInExpressions) {
  writeFile(work() / "config" / "application.properties",
            "tolva.mx-configs.list.wholename=  //*/Dbtr/Nm ,//*/Cdtr/Nm  \n");
  EXPECT_EQ(screenedLines(), line("wholename", "Dave Debtor") + line("wholename", "Carol Creditor") +
                                 line("countryCode", "AT") + line("countryCode", "DE"));
}

// Each step adds a source and leaves the earlier ones in place, so a changed result shows that the
// new source wins over all those before it. The order, weakest first, is the working directory,
// config, a directory below config, then the environment. The steps build on one another and
// cannot be reordered.
TEST_F(ProgramSettingsScreenTest, LaterPlacesAndTheEnvironmentTakePrecedence) {
  auto wholename = [](const std::string& expression) {
    return "tolva:\n  mx-configs:\n    list:\n      wholename:\n        - " + expression + "\n";
  };
  writeFile(work() / "application.yml", wholename("//*/UltmtDbtr/Nm"));
  EXPECT_EQ(screenedLines(), line("wholename", "Uma Ultimate") + line("countryCode", "AT") + line("countryCode", "DE"));

  writeFile(work() / "config" / "application.yml", wholename("//*/Cdtr/Nm"));
  EXPECT_EQ(screenedLines(),
            line("wholename", "Carol Creditor") + line("countryCode", "AT") + line("countryCode", "DE"));

  writeFile(work() / "config" / "extra" / "application.yaml", wholename("//*/Dbtr/Nm"));
  EXPECT_EQ(screenedLines(), line("wholename", "Dave Debtor") + line("countryCode", "AT") + line("countryCode", "DE"));

  // The variable name is the setting's path in capitals, with dots turned into underscores and the
  // dash of mx-configs dropped. Its one value holds two expressions separated by a comma, and
  // again their order decides that Uma comes before Carol.
  extraEnvironment_ = {{"TOLVA_MXCONFIGS_LIST_WHOLENAME", "//*/UltmtDbtr/Nm, //*/Cdtr/Nm"}};
  EXPECT_EQ(screenedLines(), line("wholename", "Uma Ultimate") + line("wholename", "Carol Creditor") +
                                 line("countryCode", "AT") + line("countryCode", "DE"));
}

// Replacement works per list: countryCode loses its built-in expressions, so AT is gone and only
// the debtor's DE remains, while wholename keeps all three names. The extra key beside list has no
// effect on the output. The expression has no namespace prefix and still matches, although
// kMessage declares a default namespace.
TEST_F(ProgramSettingsScreenTest, FileSettingOnlyCountriesKeepsTheBuiltInNames) {
  writeFile(work() / "application.yml",
            "tolva:\n"
            "  mx-configs:\n"
            "    ignored: //*/BICFI\n"
            "    list:\n"
            "      countryCode:\n"
            "        - //Dbtr/PstlAdr/Ctry\n");
  EXPECT_EQ(screenedLines(), line("wholename", "Carol Creditor") + line("wholename", "Dave Debtor") +
                                 line("wholename", "Uma Ultimate") + line("countryCode", "DE"));
}

// The expression / selects the document node, which has no text value of its own. The printed line
// shows the word null, while the request must carry a JSON null and not the string "null"; both
// are checked because either could go wrong alone.
TEST_F(ProgramSettingsScreenTest, ListInBucketZeroComesFirstAndDocumentNodeIsAnAbsentValue) {
  writeFile(work() / "application.yml",
            "tolva:\n"
            "  mx-configs:\n"
            "    list:\n"
            "      name:\n"
            "        - /\n");
  EXPECT_EQ(screenedLines(), line("name", "null") + kBuiltInLines);
  std::vector<std::string> raw = service_->requests();
  // Stops the test before raw[0] is read from an empty vector. The first request belongs to the
  // name list because that list is visited first.
  ASSERT_FALSE(raw.empty());
  EXPECT_EQ(tolva::test::parseRequest(raw[0]).body, R"({"searchParam":"name","searchValue":null})");
}

// The three expressions fail in different ways: a syntax error, a result that is a number and not
// a set of nodes, and a prefix bound to no namespace. The name line is already printed when the
// error comes, which shows that expressions are not checked at start-up, and no request has been
// sent.
TEST_F(ProgramSettingsTest, ExpressionThatFailsIsReportedWhenAMessageIsScreened) {
  tolva::test::TestServer& server = startScreeningService({});
  writeFile(work() / "m" / "s.xml", kMessage);
  for (const std::string expression : {"//*[", "count(//Nm)", "//x:Nm"}) {
    writeFile(work() / "application.yml",
              "tolva:\n  mx-configs:\n    list:\n      name:\n        - \"" + expression + "\"\n");
    ProcessResult result = run({"screen", "mx", "--directory", "m"});
    EXPECT_EQ(result.exitStatus, 1) << expression;
    EXPECT_EQ(result.out, nameLine("s.xml")) << expression;
    EXPECT_EQ(result.err.rfind("XPathExpressionException: ", 0), 0u) << result.err;
    // The first newline must also be the last character, so the report is exactly one line. Empty
    // output would pass this comparison, since both sides would then be npos; the prefix check
    // above rules that out.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
  }
  EXPECT_EQ(server.requests().size(), 0u);
}

TEST_F(ProgramSettingsTest, ConfigurationIsReadOnceAtStartUp) {
  startScreeningService({});
  writeFile(work() / "m" / "s.xml", kMessage);
  writeFile(work() / "application.yml", "tolva:\n  mx-configs:\n    list:\n      bic:\n        - //*/BICFI\n");
  ProcessRunner shell(TOLVA_CLI_TEST_BINARY, options({}, environment(), std::nullopt));
  ASSERT_TRUE(shell.waitForOutput("tolva:> "));
  shell.write("screen mx --directory m\n");
  // Waits for the second prompt, which appears once the first screening is over. Without this wait
  // the files below could change while that screening is still running, and the test would prove
  // nothing about later reads.
  ASSERT_TRUE(shell.waitForOutput("tolva:> ", std::chrono::seconds(10), 2)) << shell.out();
  // Changed and removed while the shell runs: the next screening still uses what was read.
  writeFile(work() / "config" / "application.yml",
            "tolva:\n  mx-configs:\n    list:\n      other:\n        - //*/Nm\n");
  // With both changes a second read of the settings would be visible: the bic line would vanish
  // and lines for the list named other would appear.
  fs::remove(work() / "application.yml");
  shell.write("screen mx --directory m\n");
  shell.closeInput();
  ProcessResult result = shell.wait();
  EXPECT_EQ(result.exitStatus, 0);
  const std::string screened = nameLine("s.xml") + line("bic", "TOLVDEFFXXX") + kBuiltInLines + kAllClear;
  // Three prompts are expected for two commands: one before each, and a last one at which the
  // shell meets the end of its input and exits with 0.
  EXPECT_EQ(result.out, "tolva:> " + screened + "tolva:> " + screened + "tolva:> ");
  EXPECT_EQ(result.err, "");
}

// The false passed to environment() leaves the fixture's own key out, so a key that arrives can
// only come from the source under test. Where the decoy is set as well, the header check below
// tells the two apart.
TEST_F(ProgramSettingsTest, KeyFromEachSourceReachesTheService) {
  struct Case {
    std::string source;
    std::map<std::string, std::string> environment;
    std::vector<std::string> extraArgs;
  };
  // A decoy in TOLVA_API_KEY: every other source of the key takes precedence over it.
  const std::map<std::string, std::string> decoy{{"TOLVA_API_KEY", "decoy-key"}};
  const Case cases[] = {
      {"TOLVA_API_KEY", {{"TOLVA_API_KEY", kApiKey}}, {}},
      {"TOLVA_CLIENT_APIKEY", {{"TOLVA_API_KEY", "decoy-key"}, {"TOLVA_CLIENT_APIKEY", kApiKey}}, {}},
      {"SPRING_APPLICATION_JSON",
       {{"TOLVA_API_KEY", "decoy-key"},
        {"SPRING_APPLICATION_JSON", "{\"tolva\":{\"client\":{\"apiKey\":\"" + kApiKey + "\"}}}"}},
       {}},
      // The setting argument is also part of the command line, where it shows with its value
      // redacted; opened by an unclosed quote it becomes part of the directory's name there,
      // so the option parser never sees it.
      {"argument", decoy, {"--tolva.client.apiKey=" + kApiKey}},
  };
  for (const Case& c : cases) {
    std::string directory = "m";
    std::vector<std::string> args{"screen", "mx", "--directory"};
    if (c.extraArgs.empty()) {
      args.push_back(directory);
    } else {
      // The arguments are joined with a space into one command line, so 'm followed by the setting
      // reads as a single quoted directory name with the key already redacted. The message has to
      // lie in a directory of exactly that name, or the screening would not find it.
      directory += " --tolva.client.apiKey=[redacted]";
      args.push_back("'m");
      args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
    }
    writeFile(work() / directory / "one.xml", pacs008("MSG-1", {{"Alice", "DE"}}));
    tolva::test::TestServer& server = startScreeningService({});
    ProcessResult result = run(args, environment(c.environment, false));
    EXPECT_EQ(result.exitStatus, 0) << c.source;
    EXPECT_EQ(result.out, screenedOutput("one.xml", "MSG-1", {{"Alice", "DE"}}, {})) << c.source;
    EXPECT_EQ(result.err, "") << c.source;
    std::vector<std::string> raw = server.requests();
    // Two requests for one party, one for the name Alice and one for the country DE. The size is
    // asserted so that the loop below cannot pass by having nothing to check.
    ASSERT_EQ(raw.size(), 2u) << c.source;
    for (const std::string& request : raw) {
      tolva::test::CapturedRequest parsed = tolva::test::parseRequest(request);
      EXPECT_EQ(parsed.count("Authorization"), 1u) << c.source;
      EXPECT_EQ(parsed.header("Authorization"), "ApiKey " + kApiKey) << c.source;
    }
    fs::remove_all(work() / directory);
  }
}

// Here no quote hides the setting, so the option parser meets it as an unknown option and the run
// ends with 2. The error output is compared whole, so an echo of the key there would fail the
// test.
TEST_F(ProgramSettingsTest, KeySettingArgumentLeftToTheParserIsNotEchoed) {
  tolva::test::TestServer& server = startService();
  ProcessResult result = run({"query", "api", "wholename", "Smith", "--tolva.client.apiKey=" + kApiKey},
                             environment({}, false));
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.err,
            kRunnerFailure + "Caused by: CommandParserExceptionsException: Command parser resulted errors\n");
  EXPECT_EQ(server.acceptedConnections(), 0);
}

// The same failure is reported in two shapes. The query prints the message twice in red and adds
// the runner's report on the error output; the screening prints a single plain error line. The
// count of accepted connections is stricter than a count of requests: the program must not even
// connect.
TEST_F(ProgramSettingsTest, NoKeyFailsClearlyAndSendsNothing) {
  tolva::test::TestServer& server = startService();
  const std::string message =
      "No API key is set: set the environment variable TOLVA_API_KEY or the setting tolva.client.apiKey";

  ProcessResult query = run({"query", "api", "wholename", "Smith"}, environment({}, false));
  EXPECT_EQ(query.exitStatus, 1);
  EXPECT_EQ(query.out, kRed + message + kReset + "\n" + kRed + "IllegalStateException: " + message + kReset + "\n");
  EXPECT_EQ(query.err, kRunnerFailure + "Caused by: IllegalStateException: " + message + "\n");

  writeFile(work() / "m" / "one.xml", pacs008("MSG-1", {{"Alice", "DE"}}));
  ProcessResult screen = run({"screen", "mx", "--directory", "m"}, environment({}, false));
  EXPECT_EQ(screen.exitStatus, 1);
  // The name line comes out before the failure, so a missing key does not stop start-up but shows
  // when the message is screened.
  EXPECT_EQ(screen.out, nameLine("one.xml"));
  EXPECT_EQ(screen.err, "IllegalStateException: " + message + "\n");

  EXPECT_EQ(server.acceptedConnections(), 0);
}

// The key becomes the value of the Authorization header, where a carriage return and line feed
// would end that header and begin another one. Both outputs are compared whole, so no part of the
// key may appear in them.
TEST_F(ProgramSettingsTest, KeyWithControlCharacterIsRefusedWithoutShowingIt) {
  tolva::test::TestServer& server = startService();
  const std::string message = "The API key holds a control character and cannot be sent";
  ProcessResult result =
      run({"query", "api", "wholename", "Smith"}, environment({{"TOLVA_API_KEY", kApiKey + "\r\nX-Injected: 1"}}));
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, kRed + message + kReset + "\n" + kRed + "IllegalStateException: " + message + kReset + "\n");
  EXPECT_EQ(result.err, kRunnerFailure + "Caused by: IllegalStateException: " + message + "\n");
  EXPECT_EQ(server.acceptedConnections(), 0);
}

TEST_F(ProgramSettingsTest, StartUpFailuresEndWithOne) {
  tolva::test::TestServer& server = startService();
  // A message that could be screened is present, so the empty output expected below means the
  // program stopped before it printed even the name line.
  writeFile(work() / "m" / "one.xml", pacs008("MSG-1", {{"Alice", "DE"}}));
  for (const std::string arg : {"--", "--=x"}) {
    ProcessResult result = run({arg});
    EXPECT_EQ(result.exitStatus, 1) << arg;
    EXPECT_EQ(result.out, "") << arg;
    EXPECT_EQ(result.err, "Invalid argument syntax: " + arg + "\n") << arg;
  }
  // Sources that cannot be read, each holding the key: start-up stops and shows no part of it.
  struct Case {
    std::string file;  // written in the working directory, when not empty
    std::string content;
    std::map<std::string, std::string> environment;
    std::string reportStart;
  };
  // Each source is broken in its own way: an unclosed YAML list, a Unicode escape without hex
  // digits, XML that ends inside an element, and JSON with three braces opened and two closed.
  // Only the start of each report is compared.
  const Case cases[] = {
      {"application.yml", "tolva:\n  client:\n    apiKey: " + kApiKey + "\n  list: [unclosed\n", {},
       "Cannot read " + (work() / "application.yml").string() + ": invalid YAML at line "},
      {"config/application.properties", "tolva.client.apiKey=" + kApiKey + "\\uZZZZ\n", {},
       "Cannot read " + (work() / "config" / "application.properties").string() + ": "},
      {"application.xml",
       "<?xml version=\"1.0\"?><properties><entry key=\"tolva.client.apiKey\">" + kApiKey + "</entry><entry>", {},
       "Cannot read " + (work() / "application.xml").string() + ": invalid XML"},
      {"", "", {{"SPRING_APPLICATION_JSON", "{\"tolva\":{\"client\":{\"apiKey\":\"" + kApiKey + "\"}}"}},
       "Cannot read SPRING_APPLICATION_JSON: invalid JSON"},
  };
  for (const Case& c : cases) {
    if (!c.file.empty()) writeFile(work() / c.file, c.content);
    ProcessResult result = run({"screen", "mx", "--directory", "m"}, environment(c.environment));
    EXPECT_EQ(result.exitStatus, 1) << c.reportStart;
    EXPECT_EQ(result.out, "") << c.reportStart;
    EXPECT_EQ(result.err.rfind(c.reportStart, 0), 0u) << result.err;
    // Removed so that the next case meets only its own broken source; a file left behind could
    // cause the failure in its place.
    if (!c.file.empty()) fs::remove(work() / c.file);
  }
  EXPECT_EQ(server.acceptedConnections(), 0);
}

// A start-up failure quotes setting values and file names as they came: shown escaped.
TEST_F(ProgramSettingsTest, StartUpFailureShowsQuotedControlCharactersEscaped) {
  // In the C++ literal a hex escape runs on for as long as hex digits follow, so \x1b ends at the
  // bracket and \x07 at the closing quote. A letter such as A placed right after either would
  // change the character.
  ProcessResult result = run({"version"}, environment({{"LOGGING_LEVEL_ROOT", "x\x1b[31mRED\x07"}}));
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find('\x07'), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("x\\u001B[31mRED\\u0007"), std::string::npos) << result.err;
}

// The key may reach its setting through a placeholder naming another argument: that
// argument is not shown either.
TEST_F(ProgramSettingsTest, ArgumentThatGivesTheKeyThroughAPlaceholderIsShownRedacted) {
  writeFile(work() / "application.yml", "tolva:\n  client:\n    apiKey: ${my.key}\n");
  ProcessResult result = run({"--my.key=" + kApiKey, "bogus"}, environment({}, false));
  const std::string message = "No command found for '--my.key=[redacted] bogus'";
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, kRed + message + kReset + "\n");
  // The error output is not compared whole in this test, so the absence of the key is checked on
  // its own.
  EXPECT_EQ(result.err.find(kApiKey), std::string::npos) << result.err;
}

// The whole JSON value is redacted, not just the key inside it. The argument stands before the
// command words and counts as part of the command line, so the lookup fails although query api is
// a known command.
TEST_F(ProgramSettingsTest, JsonSettingsArgumentInEitherSpellingShowsTheKeyNowhere) {
  const std::string json = "{\"tolva\":{\"client\":{\"apiKey\":\"" + kApiKey + "\"}}}";
  for (const std::string name : {"SPRING_APPLICATION_JSON", "spring.application.json"}) {
    ProcessResult result = run({"--" + name + "=" + json, "query", "api", "a", "b"}, environment({}, false));
    const std::string message = "No command found for '--" + name + "=[redacted] query api a b'";
    EXPECT_EQ(result.exitStatus, 1) << name;
    EXPECT_EQ(result.out, kRed + message + kReset + "\n") << name;
    EXPECT_EQ(result.err, kRunnerFailure + "Caused by: CommandNotFound: " + message + "\n") << name;
  }
}

// The text of aN has 3 * 2^N characters: a18 comes to 786432 and a19 to 1572864, so a19 is the
// first to pass the limit of 1048576. The report names that setting, not a23 or the list that
// asked for it.
TEST_F(ProgramSettingsTest, DoublingPlaceholdersEndStartUpNamingTheSettingThatGrewTooLong) {
  // a0=lol, aN=${aN-1}${aN-1}: the field list's one expression would be 3 * 2^23 characters.
  std::string properties = "a0=lol\n";
  for (int n = 1; n <= 24; ++n) {
    const std::string previous = "${a" + std::to_string(n - 1) + "}";
    properties += "a" + std::to_string(n) + "=" + previous + previous + "\n";
  }
  properties += "tolva.mx-configs.list.bomb[0]=${a23}\n";
  writeFile(work() / "application.properties", properties);
  writeFile(work() / "m" / "one.xml", pacs008("MSG-1", {{"Alice", "DE"}}));
  ProcessResult result = run({"screen", "mx", "--directory", "m"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "The value of 'a19' is longer than 1048576 characters once its placeholders are resolved\n");
}

// Files that once hung the program, ate the machine's memory or overflowed its stack: each is
// one line naming the file and the reason, before anything runs.
TEST_F(ProgramSettingsTest, HostileSettingsAreRefusedInOneLine) {
  tolva::test::TestServer& server = startService();
  const std::string bomb = tolva::test::yamlAliasBomb();
  const std::string file = (work() / "application.yml").string();
  struct Case {
    std::string content;
    std::map<std::string, std::string> environment;
    std::string report;
  };
  // The limits sit in the expected texts, so a changed limit must be changed here too. In the last
  // case 1e999 is beyond the range of a double, and byte 10, counted from 1, is the final 9 of
  // that number.
  const Case cases[] = {
      {",", {}, "Cannot read " + file + ": invalid YAML at line 1, column 1: did not find expected node content"},
      {"a: &a\n  b: *a\n", {}, "Cannot read " + file + ": the alias at line 2 names a node that contains it (a cycle of aliases)"},
      {bomb, {}, "Cannot read " + file + ": aliases bring in more than 20000 nodes"},
      {std::string(100000, '['), {}, "Cannot read " + file + ": nesting deeper than 64 levels at line 1"},
      {"", {{"SPRING_APPLICATION_JSON", "{\"a\":1e999}"}},
       "Cannot read SPRING_APPLICATION_JSON: invalid JSON at byte 10: a number out of range"},
  };
  for (const Case& c : cases) {
    // Every case overwrites the same file. The JSON case writes it empty, which clears the
    // brackets of the case before and leaves the environment variable as the one source at fault.
    writeFile(work() / "application.yml", c.content);
    ProcessResult result = run({"version"}, environment(c.environment));
    EXPECT_EQ(result.exitStatus, 1) << c.report;
    EXPECT_EQ(result.out, "") << c.report;
    EXPECT_EQ(result.err, c.report + "\n");
  }
  EXPECT_EQ(server.acceptedConnections(), 0);
}

}  // namespace
}  // namespace tolva::e2e
