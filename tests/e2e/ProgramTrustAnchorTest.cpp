// The test program trusts the service through the CA compiled into it: the CA file it was
// built from is not needed when it runs.

#include <gtest/gtest.h>

#include <cstdio>

#include "e2e/ProgramFixture.h"

namespace tolva::e2e {
namespace {

using ProgramTrustAnchorTest = ProgramFixture;

TEST_F(ProgramTrustAnchorTest, QueriesWithTheCaFileItWasBuiltFromRemoved) {
  const std::string built = TOLVA_TEST_SERVICE_CA;
  const std::string aside = built + ".aside";
  ASSERT_EQ(std::rename(built.c_str(), aside.c_str()), 0) << built;
  struct PutBack {
    const std::string& from;
    const std::string& to;
    ~PutBack() { std::rename(from.c_str(), to.c_str()); }
  } putBack{aside, built};

  tolva::test::TestServer& server = startService();
  server.enqueue(tolva::test::jsonReply(answerJson(0)));
  ProcessResult result = run({"query", "api", "--searchParam", "wholename", "--searchValue", "Smith"});
  EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("Hit count: 0"), std::string::npos) << result.out;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace tolva::e2e
