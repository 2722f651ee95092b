#include "runtime/failure/Failure.h"

#include <gtest/gtest.h>

#include <string>

namespace tolva {
namespace {

// Every message of a report may quote a file name, a value or a service's text; none of
// them may reach the terminal with its control characters raw.
TEST(FailureTest, ReportShowsEveryMessageWithItsControlsEscaped) {
  Failure failure("IOException", std::string("m/a\x1b[8m\n.xml"),
                  std::make_exception_ptr(Failure("HttpServerErrorException", std::string("500 \xC2\x9B" "2J: [no body]"))));
  failure.addSuppressed(std::make_exception_ptr(Failure("IOException", std::string("closing\r"))));
  EXPECT_EQ(describeFailure(std::make_exception_ptr(failure)),
            "IOException: m/a\\u001B[8m\\u000A.xml\n"
            "\tSuppressed: IOException: closing\\u000D\n"
            "Caused by: HttpServerErrorException: 500 \\u009B2J: [no body]\n");
}

}  // namespace
}  // namespace tolva
