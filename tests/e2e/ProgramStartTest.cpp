// What the whole program loads at start-up: libcurl and the libraries below it only when a
// request is about to go out, so runs that never reach the service start without them.

#include <gtest/gtest.h>

#include "e2e/ProgramFixture.h"

namespace tolva::e2e {
namespace {

using tolva::test::jsonReply;

using ProgramStartTest = ProgramFixture;

// The dynamic loader reports every object it loads on standard error with LD_DEBUG=files.
std::map<std::string, std::string> withLoaderReport(std::map<std::string, std::string> env) {
  env["LD_DEBUG"] = "files";
  return env;
}

bool loaded(const ProcessResult& result, const std::string& soname) {
  return result.err.find("file=" + soname) != std::string::npos;
}

TEST_F(ProgramStartTest, RunsThatSendNoRequestDoNotLoadTheHttpsLibrary) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
  };
  const std::vector<Case> cases{
      {{"version"}, ""},
      {{"help"}, ""},
      {{}, "version\nhelp query api\n"},  // the interactive shell, up to its end
  };
  for (const Case& c : cases) {
    const std::string what = c.args.empty() ? "interactive" : c.args[0];
    ProcessResult result = run(c.args, withLoaderReport(environment()), c.input);
    EXPECT_EQ(result.exitStatus, 0) << what << "\n" << result.err;
    EXPECT_TRUE(loaded(result, "libxml2.so")) << what << ": the loader reported nothing\n" << result.err;
    EXPECT_FALSE(loaded(result, "libcurl")) << what << "\n" << result.err;
  }
}

TEST_F(ProgramStartTest, FirstRequestLoadsTheHttpsLibraryAndIsAnswered) {
  tolva::test::TestServer& server = startService();
  server.enqueue(jsonReply(answerJson(1)));
  ProcessResult result = run({"query", "api", "wholename", "Smith"}, withLoaderReport(environment()));
  EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("Hit count: 1"), std::string::npos) << result.out;
  EXPECT_TRUE(loaded(result, "libcurl")) << result.err;
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace tolva::e2e
