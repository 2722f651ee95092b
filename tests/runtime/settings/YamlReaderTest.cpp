/*
 * Feeds YAML text to readYaml and compares the flat pairs that come out, or the message of the
 * StartupFailure. A document with content becomes one source, in which nested keys are joined by
 * dots and list positions stand in brackets. Most texts hold one document and go through
 * entriesOf, which also checks that there is just one. Limits on nesting and on the use of aliases
 * are tried with texts that must be refused and with large ones that must still pass.
 */
#include "runtime/settings/YamlReader.h"

#include <gtest/gtest.h>

#include "runtime/settings/SettingsTestSupport.h"
#include "support/HostileYaml.h"

namespace tolva::settings {
namespace {

using Entries = std::vector<PropertySource::Entry>;

Entries entriesOf(std::string_view text) { return testing::onlyDocument(readYaml(text, "test.yml")); }

TEST(YamlReaderTest, FlattensMappingsAndSequencesInDocumentOrder) {
  EXPECT_EQ(entriesOf("b:\n  z: 1\n  a: [x, y]\na:\n  - p\n  - q: r\n"),
            (Entries{{"b.z", "1"}, {"b.a[0]", "x"}, {"b.a[1]", "y"}, {"a[0]", "p"}, {"a[1].q", "r"}}));
}

TEST(YamlReaderTest, ReadsPlainScalarsAsYaml11) {
  struct Case {
    std::string text, expected;
  };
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
  // The key already carries its brackets and is attached to m directly; the dot inside them does
  // not separate levels.
  EXPECT_EQ(entriesOf("m:\n  \"[a.b]\": 1\n"), (Entries{{"m[a.b]", "1"}}));
}

TEST(YamlReaderTest, MergeKeysBringInTheNamedMappings) {
  // y is offered by both merged mappings and set by d, whose own 3 wins. The merged keys come
  // first, x from b and z from o, and y follows at its place in d.
  EXPECT_EQ(entriesOf("base: &b\n  x: 1\n  y: 1\nother: &o\n  y: 2\n  z: 2\nd:\n  <<: [*b, *o]\n  y: 3\n"),
            (Entries{{"base.x", "1"}, {"base.y", "1"}, {"other.y", "2"}, {"other.z", "2"},
                     {"d.x", "1"}, {"d.z", "2"}, {"d.y", "3"}}));
  EXPECT_EQ(entriesOf("b: &b {x: 1}\nd:\n  <<: *b\n"), (Entries{{"b.x", "1"}, {"d.x", "1"}}));
  // Quoted, the two signs are an ordinary key. Plain, they must bring in a mapping, so the scalar
  // in the next text is refused.
  EXPECT_EQ(entriesOf("d:\n  '<<': 1\n"), (Entries{{"d.<<", "1"}}));
  EXPECT_THROW(readYaml("d:\n  <<: 1\n", "f.yml"), StartupFailure);
}

TEST(YamlReaderTest, EachDocumentIsItsOwnSource) {
  // The middle document is empty and gives no source, so three documents make two. The key a may
  // recur because repeats are refused within one mapping, not across documents.
  auto sources = readYaml("a: 1\n---\n---\na: 2\nb: 3\n", "f.yml");
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0].entries, (Entries{{"a", "1"}}));
  EXPECT_EQ(sources[1].entries, (Entries{{"a", "2"}, {"b", "3"}}));
}

TEST(YamlReaderTest, EmptyTextGivesNoSource) { EXPECT_TRUE(readYaml("", "f.yml").empty()); }

TEST(YamlReaderTest, InvalidYamlAndDuplicateKeysFail) {
  for (std::string text : {"a: [1, 2\n", "a: 1\na: 2\n", "a:\n  b: 1\n c: 2\n"}) {
    std::string message = testing::startupFailureMessage([&] { readYaml(text, "/x/application.yml"); });
    // rfind from position 0 finding 0 means "starts with". The rest of the message differs by text
    // and is left out of the comparison.
    EXPECT_EQ(message.rfind("Cannot read /x/application.yml: ", 0), 0u) << text << " -> " << message;
  }
}

TEST(YamlReaderTest, MergedMappingsBringTheirOwnMergesAndCollectionKeysReadInFlowForm) {
  // The merge inside b is placed before its own keys, so y precedes x although it is written
  // later. d gets y too, by way of b.
  EXPECT_EQ(entriesOf("b: &b {x: 1, <<: {y: 2}}\nd:\n  <<: *b\n"),
            (Entries{{"b.y", "2"}, {"b.x", "1"}, {"d.y", "2"}, {"d.x", "1"}}));
  EXPECT_EQ(entriesOf("? [a, {b: c}]\n: 1\n"), (Entries{{"[a, {b: c}]", "1"}}));
}

TEST(YamlReaderTest, AliasesNameTheLatestNodeOfTheirAnchorAndTagsKeepTheText) {
  // The anchor is set twice, and the alias takes the setting nearest before it, [2].
  EXPECT_EQ(entriesOf("a: &a [1]\nb: &a [2]\nc: *a\n"), (Entries{{"a[0]", "1"}, {"b[0]", "2"}, {"c[0]", "2"}}));
  // A tag keeps the text from being read as a truth word or null, so yes, x and on come out
  // unchanged. 010 is not turned into a number.
  EXPECT_EQ(entriesOf("k: [!!str yes, !!null x, !t on, 010]\n"),
            (Entries{{"k[0]", "yes"}, {"k[1]", "x"}, {"k[2]", "on"}, {"k[3]", "010"}}));
  // A plain null key is written as ~, which keeps it apart from the quoted key null.
  EXPECT_EQ(entriesOf("null: 1\n'null': 2\n? [a, ~]\n: 3\n"), (Entries{{"~", "1"}, {"null", "2"}, {"[a, ~]", "3"}}));
}

// The message a text is refused with, read as "f.yml".
std::string refusal(const std::string& text) {
  return testing::startupFailureMessage([&] { readYaml(text, "f.yml"); });
}

std::string repeated(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Texts that once made the reader loop, exhaust memory or overflow the stack.
TEST(YamlReaderTest, HostileTextsAreRefusedWithTheirReason) {
  const std::string bomb = tolva::test::yamlAliasBomb();
  std::string chain = "a0: &a0 [x]\n";
  // Each list holds only an alias to the one before, so the text is flat while a99 stands for a
  // hundred nested lists. Depth must therefore be counted through aliases too.
  for (int i = 1; i < 100; ++i) chain += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [*a" + std::to_string(i - 1) + "]\n";
  std::string mergeChain = "m0: &m0 {k0: 1}\n";
  for (int i = 1; i < 100; ++i) {
    const std::string n = std::to_string(i);
    // Each mapping merges its predecessor, so resolving m99 means following 99 merges.
    mergeChain += "m" + n + ": &m" + n + " {<<: *m" + std::to_string(i - 1) + ", k" + n + ": 1}\n";
  }
  std::string blockNest;
  for (int i = 0; i < 1000; ++i) blockNest += std::string(static_cast<std::size_t>(i), ' ') + "a:\n";
  struct Case {
    std::string text, reason;
  };
  // The last row needs a limit of its own: few nodes, but a text of 1 MiB named 40 times would
  // give about 40 MiB of values.
  const std::vector<Case> cases = {
      {",", "invalid YAML at line 1, column 1: did not find expected node content"},
      {"[:", "invalid YAML at line 1, column 2: did not find expected node content"},
      {"{:", "invalid YAML at line 1, column 2: did not find expected node content"},
      {"a: &a\n  b: *a\n", "the alias at line 2 names a node that contains it (a cycle of aliases)"},
      {"a: &a [1, {b: *a}]\n", "the alias at line 1 names a node that contains it (a cycle of aliases)"},
      {"a: *nothing\n", "invalid YAML at line 1, column 4: an alias names no anchor before it"},
      {"k: \xff\n", "invalid YAML at line 1, column 4: invalid leading UTF-8 octet"},
      // Found by fuzzing: the library this reader once used looped on it, eating memory.
      {std::string("!,\ren\x03M"), "invalid YAML at line 1, column 6: control characters are not allowed"},
      {bomb, "aliases bring in more than 20000 nodes"},
      {repeated("[", 100000), "nesting deeper than 64 levels at line 1"},
      {repeated("{a: ", 100000), "nesting deeper than 64 levels at line 1"},
      {repeated("- ", 100000) + "x", "nesting deeper than 64 levels at line 1"},
      {blockNest, "nesting deeper than 64 levels at line 65"},
      {chain, "nesting deeper than 64 levels"},
      {mergeChain, "merge keys nested deeper than 64 levels"},
      {"[" + repeated("1,", 150000) + "]", "more than 100000 nodes"},
      {"k: &k " + std::string(1 << 20, 'x') + "\nl: [" + repeated("*k, ", 40) + "]\n",
       "its settings take more than 16 MiB"},
  };
  // Some texts run to 100000 characters and more, so a failed check shows the first 60.
  for (const auto& c : cases) EXPECT_EQ(refusal(c.text), "Cannot read f.yml: " + c.reason) << c.text.substr(0, 60);
}

TEST(YamlReaderTest, RealisticUseOfLimitsIsAllowed) {
  // Sixty-four levels of nesting.
  std::string deep;
  // 63 mappings round one list make exactly 64 levels, the deepest that is accepted.
  for (int i = 0; i < 63; ++i) deep += "{a: ";
  deep += "[x]" + repeated("}", 63);
  auto nested = entriesOf(deep);
  ASSERT_EQ(nested.size(), 1u);
  EXPECT_EQ(nested[0].second, "x");
  // One base merged into many profiles, a list named many times.
  std::string merges = "base: &base {a: 1, b: 2, c: 3}\nlist: &list [x, y, z]\n";
  for (int i = 0; i < 500; ++i) merges += "p" + std::to_string(i) + ": {<<: *base, l: *list}\n";
  // base and list give three entries each. A profile gets a, b and c by the merge and l[0] to l[2]
  // by the alias, so the total is 6 + 500 * 6 = 3006.
  EXPECT_EQ(entriesOf(merges).size(), 6u + 500u * 6u);
  // Many documents.
  EXPECT_EQ(readYaml(repeated("---\na: 1\n", 20000), "f.yml").size(), 20000u);
}

}  // namespace
}  // namespace tolva::settings
