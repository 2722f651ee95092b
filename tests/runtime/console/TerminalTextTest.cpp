/*
 * Runs a table of texts through terminalText with its default handling of line breaks and with
 * LineBreaks::Kept, and compares both results byte for byte. A further pass over the escaped
 * result checks that escaping is idempotent.
 */
#include "runtime/console/TerminalText.h"

#include <gtest/gtest.h>

#include <string>

namespace tolva {
namespace {

struct Case {
  const char* label;
  // A std::string, because one row holds a NUL and passes its length of 8; built from the bare
  // literal it would be empty.
  std::string text;
  std::string escaped;  // with line breaks escaped
  std::string kept;     // with line breaks kept
};

TEST(TerminalTextTest, ControlsBecomeVisibleEscapes) {
  // Some literals are split, as in "\x9B" "2J", because a hex escape would otherwise swallow the
  // digit after it.
  const Case cases[] = {
      {"plain text and tab stay", "Alice\tB\xC3\xB6rse \xE2\x82\xAC \xF0\x9F\x98\x80", "Alice\tB\xC3\xB6rse \xE2\x82\xAC \xF0\x9F\x98\x80",
       "Alice\tB\xC3\xB6rse \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"escape sequence that hides text", "A\x1b[8mB", "A\\u001B[8mB", "A\\u001B[8mB"},
      {"C0 controls, NUL and DEL", std::string("\x00\x01\x07\x08\x0b\x0c\x1f\x7f", 8),
       "\\u0000\\u0001\\u0007\\u0008\\u000B\\u000C\\u001F\\u007F",
       "\\u0000\\u0001\\u0007\\u0008\\u000B\\u000C\\u001F\\u007F"},
      {"C1 controls, CSI among them", "a\xC2\x80\xC2\x9B" "2J\xC2\x9F" "b", "a\\u0080\\u009B2J\\u009Fb",
       "a\\u0080\\u009B2J\\u009Fb"},
      {"first character after C1 stays", "\xC2\xA0", "\xC2\xA0", "\xC2\xA0"},
      {"line feed and carriage return", "one\ntwo\r\nthree\rfour\r", "one\\u000Atwo\\u000D\\u000Athree\\u000Dfour\\u000D",
       "one\ntwo\r\nthree\\u000Dfour\\u000D"},
      {"lone surrogates show as ?", "a\xED\xA0\x80" "b\xED\xBF\xBF", "a?b?", "a?b?"},
      {"ill-formed bytes show as U+FFFD", "x\x9b" "y\xC2", "x\xEF\xBF\xBDy\xEF\xBF\xBD", "x\xEF\xBF\xBDy\xEF\xBF\xBD"},
      {"a backslash stays as it is", "\\u001B", "\\u001B", "\\u001B"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(terminalText(c.text), c.escaped) << c.label;
    // Keeping line breaks spares a line feed and the pair CR LF, but a lone CR is still escaped.
    EXPECT_EQ(terminalText(c.text, LineBreaks::Kept), c.kept) << c.label;
    // Once shown, a text holds no control character, so showing it again changes nothing.
    EXPECT_EQ(terminalText(terminalText(c.text)), c.escaped) << c.label;
  }
}

}  // namespace
}  // namespace tolva
