/*
 * Checks how readYaml turns YAML text into flat key and value entries, with one PropertySource for
 * a document that holds entries. Most tests send a short text through entriesOf, which expects
 * exactly one source, and compare the complete list, so the order of entries counts as well as
 * their content. Failures are expected as StartupFailure.
 */
#include "runtime/settings/YamlReader.h"

#include <gtest/gtest.h>

#include "runtime/settings/SettingsTestSupport.h"

namespace tolva::settings {
namespace {

using Entries = std::vector<PropertySource::Entry>;

Entries entriesOf(std::string_view text) { return testing::onlyDocument(readYaml(text, "test.yml")); }

TEST(YamlReaderTest, FlattensMappingsAndSequencesInDocumentOrder) {
  // b stays ahead of a, and z ahead of b's list, since entries keep their place in the text and
  // are not sorted by key.
  EXPECT_EQ(entriesOf("b:\n  z: 1\n  a: [x, y]\na:\n  - p\n  - q: r\n"),
            (Entries{{"b.z", "1"}, {"b.a[0]", "x"}, {"b.a[1]", "y"}, {"a[0]", "p"}, {"a[1].q", "r"}}));
}

TEST(YamlReaderTest, ReadsPlainScalarsAsYaml11) {
  struct Case {
    std::string text, expected;
  };
  // Quotes keep a word as text, and mixed case such as oFF is no boolean. Null values and empty
  // collections keep their key, with an empty value.
  const std::vector<Case> cases = {
      {"k: off", "false"},   {"k: Off", "false"},     {"k: OFF", "false"}, {"k: no", "false"},
      {"k: on", "true"},     {"k: yes", "true"},      {"k: TRUE", "true"}, {"k: 'off'", "off"},
      {"k: \"on\"", "on"},   {"k: oFF", "oFF"},       {"k: y", "y"},       {"k: ~", ""},
      {"k: null", ""},       {"k:", ""},              {"k: []", ""},       {"k: {}", ""},
      {"k: none", "none"},   {"k: ${A:b}", "${A:b}"}, {"k: //*/Nm", "//*/Nm"},
  };
  for (const auto& c : cases) EXPECT_EQ(entriesOf(c.text), (Entries{{"k", c.expected}})) << c.text;
}

TEST(YamlReaderTest, KeysInBracketsJoinWithoutDot) {
  EXPECT_EQ(entriesOf("m:\n  \"[a.b]\": 1\n"), (Entries{{"m[a.b]", "1"}}));
}

TEST(YamlReaderTest, MergeKeysBringInTheNamedMappings) {
  // d's own y: 3 replaces the merged y and is listed after the merged x and z.
  EXPECT_EQ(entriesOf("base: &b\n  x: 1\n  y: 1\nother: &o\n  y: 2\n  z: 2\nd:\n  <<: [*b, *o]\n  y: 3\n"),
            (Entries{{"base.x", "1"}, {"base.y", "1"}, {"other.y", "2"}, {"other.z", "2"},
                     {"d.x", "1"}, {"d.z", "2"}, {"d.y", "3"}}));
  EXPECT_EQ(entriesOf("b: &b {x: 1}\nd:\n  <<: *b\n"), (Entries{{"b.x", "1"}, {"d.x", "1"}}));
  // Quoted, << is an ordinary key; the plain key must name a mapping, so a number fails.
  EXPECT_EQ(entriesOf("d:\n  '<<': 1\n"), (Entries{{"d.<<", "1"}}));
  EXPECT_THROW(readYaml("d:\n  <<: 1\n", "f.yml"), StartupFailure);
}

TEST(YamlReaderTest, EachDocumentIsItsOwnSource) {
  auto sources = readYaml("a: 1\n---\n---\na: 2\nb: 3\n", "f.yml");
  // The empty document between the two separators gives no source, hence two and not three.
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0].entries, (Entries{{"a", "1"}}));
  EXPECT_EQ(sources[1].entries, (Entries{{"a", "2"}, {"b", "3"}}));
}

TEST(YamlReaderTest, EmptyTextGivesNoSource) { EXPECT_TRUE(readYaml("", "f.yml").empty()); }

TEST(YamlReaderTest, InvalidYamlAndDuplicateKeysFail) {
  for (std::string text : {"a: [1, 2\n", "a: 1\na: 2\n", "a:\n  b: 1\n c: 2\n"}) {
    std::string message = testing::startupFailureMessage([&] { readYaml(text, "/x/application.yml"); });
    // rfind with position 0 matches only at the start, so the parser's own wording after the
    // prefix stays open.
    EXPECT_EQ(message.rfind("Cannot read /x/application.yml: ", 0), 0u) << text << " -> " << message;
  }
}

}  // namespace
}  // namespace tolva::settings
