#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolva::shell {

// The words of one line, or why the line is not complete yet.
struct ParsedLine {
  std::vector<std::string> words;
  // Set when the line needs a continuation: "Missing closing quote" or "Escaped new line".
  std::optional<std::string> incomplete;
};

// Splits command lines into words. Blanks separate words outside quotes; ' and " quote;
// a backslash takes the next character literally, inside quotes too, so C:\data arrives
// as C:data and a Windows path needs doubled backslashes or forward slashes.
class LineParser {
 public:
  // Interactive rules: a quote opens a section wherever it stands and its closing quote
  // ends the word. An open quote or a trailing backslash leaves the line incomplete.
  static ParsedLine splitInteractive(std::string_view line);

  // One-shot rules: only a quote that begins a word is dropped with its closing quote; a
  // quote inside a word is kept as a character. An unclosed quote runs to the end.
  static std::vector<std::string> splitOneShot(std::string_view line);

  // Joins command-line arguments into one line: single blanks between them, an argument
  // holding whitespace put in double quotes unless it already begins and ends with the
  // same quote character.
  static std::string joinArguments(const std::vector<std::string>& args);

  // Removes line breaks at both ends of a word and turns every inner run of them into one
  // blank (a word spanning continuation lines).
  static std::string clean(std::string_view word);

  // Whether the text holds a whitespace character (ASCII or a Unicode space separator).
  static bool containsWhitespace(std::string_view text);
};

}  // namespace tolva::shell
