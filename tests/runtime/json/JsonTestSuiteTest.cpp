// Runs the answer reader over the JSONTestSuite parsing cases in tests/data/json-test-suite.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "runtime/json/JsonReader.h"

namespace tolva::json {
namespace {

namespace fs = std::filesystem;

struct Case {
  std::string name;
  std::string body;
};

std::vector<Case> suiteCases(char kind) {
  const fs::path dir = fs::path(TOLVA_SOURCE_DIR) / "tests/data/json-test-suite/test_parsing";
  std::vector<Case> cases;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name[0] != kind) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    cases.push_back({name, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
  }
  return cases;
}

enum class Outcome { Response, Null, Failure };

// A record without fields: every member is skipped, which still checks all of its JSON.
class NoFields : public RecordReader {
 public:
  std::string_view typeName() const override { return "Record"; }
  Field select(std::string_view) override { return {}; }
};

Outcome readCase(const std::string& body) {
  try {
    NoFields record;
    return readJson(body, "", record) ? Outcome::Response : Outcome::Null;
  } catch (const JsonReadFailure&) {
    return Outcome::Failure;
  }
}

bool isObject(const std::string& body) {
  const std::size_t first = body.find_first_not_of(" \t\r\n");
  return first != std::string::npos && body[first] == '{';
}

// n_ cases whose first value is a complete, valid object followed by junk. The reader stops
// after the first complete value, so these are read by design.
const std::set<std::string> kCompleteObjectThenJunk = {
    "n_object_trailing_comment.json",               // {"a":"b"}/**/
    "n_object_trailing_comment_open.json",          // {"a":"b"}/**//
    "n_object_trailing_comment_slash_open.json",    // {"a":"b"}//
    "n_object_trailing_comment_slash_open_incomplete.json",  // {"a":"b"}/
    "n_object_with_trailing_garbage.json",          // {"a":"b"}#
    "n_structure_object_followed_by_closing_object.json",   // {}}
    "n_structure_object_with_trailing_garbage.json",        // {"a": true} "x"
    "n_structure_trailing_#.json",                  // {"a":"b"}#{}
};

TEST(JsonTestSuiteTest, SuiteIsPresent) {
  EXPECT_FALSE(suiteCases('y').empty());
  EXPECT_FALSE(suiteCases('n').empty());
}

TEST(JsonTestSuiteTest, RejectsEveryInvalidCaseButCompleteObjectsFollowedByJunk) {
  for (const auto& c : suiteCases('n')) {
    const Outcome o = readCase(c.body);
    if (kCompleteObjectThenJunk.count(c.name)) {
      EXPECT_EQ(o, Outcome::Response) << c.name;
    } else {
      EXPECT_EQ(o, Outcome::Failure) << c.name;
    }
  }
}

TEST(JsonTestSuiteTest, ReadsEveryValidObject) {
  for (const auto& c : suiteCases('y')) {
    const Outcome o = readCase(c.body);
    if (isObject(c.body)) {
      EXPECT_EQ(o, Outcome::Response) << c.name;
    } else if (c.name == "y_structure_lonely_null.json") {
      EXPECT_EQ(o, Outcome::Null) << c.name;
    } else {
      // Arrays and single values are no answer object.
      EXPECT_EQ(o, Outcome::Failure) << c.name;
    }
  }
}

// Each case as the value of a member that no field has: valid JSON is skipped whole, invalid
// JSON fails the answer, and nothing may follow the value inside the object.
TEST(JsonTestSuiteTest, SkipsEveryValidValueAndRejectsEveryInvalidOneInsideAnAnswer) {
  for (const auto& c : suiteCases('y')) {
    EXPECT_EQ(readCase("{\"unknown\":" + c.body + ",\"hitCount\":1}"), Outcome::Response) << c.name;
  }
  for (const auto& c : suiteCases('n')) {
    // "{}}" closes the wrapping object itself, which again leaves a complete object and junk.
    const Outcome expected = c.name == "n_structure_object_followed_by_closing_object.json"
                                 ? Outcome::Response
                                 : Outcome::Failure;
    EXPECT_EQ(readCase("{\"unknown\":" + c.body + "}"), expected) << c.name;
  }
}

// i_ cases may go either way. A lone surrogate escape is valid JSON grammar and an answer may
// carry one in a member nobody reads, so the reader accepts those; the other i_ cases keep
// whatever outcome the reader gives them.
TEST(JsonTestSuiteTest, AcceptsLoneSurrogateEscapes) {
  const std::set<std::string> loneSurrogateEscapes = {
      "i_object_key_lone_2nd_surrogate.json",
      "i_string_1st_surrogate_but_2nd_missing.json",
      "i_string_1st_valid_surrogate_2nd_invalid.json",
      "i_string_incomplete_surrogate_and_escape_valid.json",
      "i_string_incomplete_surrogate_pair.json",
      "i_string_incomplete_surrogates_escape_valid.json",
      "i_string_invalid_lonely_surrogate.json",
      "i_string_invalid_surrogate.json",
      "i_string_inverted_surrogates_U+1D11E.json",
      "i_string_lone_second_surrogate.json",
  };
  std::size_t seen = 0;
  for (const auto& c : suiteCases('i')) {
    if (!loneSurrogateEscapes.count(c.name)) continue;
    ++seen;
    EXPECT_EQ(readCase("{\"unknown\":" + c.body + "}"), Outcome::Response) << c.name;
  }
  EXPECT_EQ(seen, loneSurrogateEscapes.size());
}

}  // namespace
}  // namespace tolva::json
