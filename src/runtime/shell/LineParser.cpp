/*
 * Turns command lines into word lists, and argument lists back into a line. Both splitters are
 * single-pass state machines that hold an escape flag and the open quote character, test the
 * escape first, and hand finished words to a shared builder that cleans line breaks out of them.
 * They differ in what a quote does to the word around it. No state outlives a call, so a caller
 * may split a grown text again from its start.
 */
#include "runtime/shell/LineParser.h"

#include <cstdint>

namespace tolva::shell {

namespace {

bool isDelimiter(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isQuote(char c) { return c == '\'' || c == '"'; }

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

// Shared word builder: a word exists once any character or a quote was seen, so ""
// gives an empty word.
struct Words {
  std::vector<std::string> list;
  std::string current;
  bool started = false;

  void add(char c) {
    current += c;
    started = true;
  }
  void end() {
    if (started) list.push_back(LineParser::clean(current));
    current.clear();
    started = false;
  }
};

}  // namespace

std::string LineParser::clean(std::string_view word) {
  size_t begin = 0;
  size_t end = word.size();
  while (begin < end && isLineBreak(word[begin])) ++begin;
  while (end > begin && isLineBreak(word[end - 1])) --end;
  std::string out;
  out.reserve(end - begin);
  for (size_t i = begin; i < end; ++i) {
    // The ends are already trimmed, so only inner runs get here: a, two line breaks and b come out
    // as "a b".
    if (isLineBreak(word[i])) {
      while (i + 1 < end && isLineBreak(word[i + 1])) ++i;
      out += ' ';
    } else {
      out += word[i];
    }
  }
  return out;
}

ParsedLine LineParser::splitInteractive(std::string_view line) {
  Words words;
  char quote = 0;
  bool escaped = false;
  for (char c : line) {
    if (escaped) {
      words.add(c);
      escaped = false;
    } else if (c == '\\') {
      escaped = true;
      words.started = true;
    } else if (quote != 0) {
      if (c == quote) {
        quote = 0;
        // Ending the word at the closing quote makes a"b c"d two words, "ab c" and "d".
        words.end();
      } else {
        words.add(c);
      }
    } else if (isQuote(c)) {
      quote = c;
      words.started = true;
    } else if (isDelimiter(c)) {
      words.end();
    } else {
      words.add(c);
    }
  }
  ParsedLine parsed;
  // The escape is tested first, so an open quote with a trailing backslash reports the escaped new
  // line. The words collected so far are filled in even when the line is incomplete.
  if (escaped) {
    parsed.incomplete = "Escaped new line";
  } else if (quote != 0) {
    parsed.incomplete = "Missing closing quote";
  }
  words.end();
  parsed.words = std::move(words.list);
  return parsed;
}

std::vector<std::string> LineParser::splitOneShot(std::string_view line) {
  Words words;
  char quote = 0;
  bool quoteDropped = false;  // whether the open section's quote began its word
  bool escaped = false;
  for (char c : line) {
    if (escaped) {
      words.add(c);
      escaped = false;
    } else if (c == '\\') {
      escaped = true;
      words.started = true;
    } else if (quote != 0) {
      if (c == quote) {
        quote = 0;
        if (!quoteDropped) words.add(c);
      } else {
        words.add(c);
      }
    } else if (isQuote(c)) {
      quote = c;
      // A quote that starts a word vanishes with its partner, so "b c"d gives the one word b cd;
      // a"b c"d keeps both quote characters and is also one word. Blanks inside the section belong
      // to the word either way.
      quoteDropped = !words.started;
      if (quoteDropped) {
        words.started = true;
      } else {
        words.add(c);
      }
    } else if (isDelimiter(c)) {
      words.end();
    } else {
      words.add(c);
    }
  }
  words.end();
  // A member is not moved implicitly on return; without std::move the list would be copied.
  return std::move(words.list);
}

bool LineParser::containsWhitespace(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0d) || (c >= 0x1c && c <= 0x1f)) return true;
    if (c < 0x80) continue;
    // Decode one UTF-8 sequence; malformed bytes are simply not whitespace.
    uint32_t cp = 0;
    size_t extra = 0;
    if ((c & 0xe0) == 0xc0) {
      cp = c & 0x1f;
      extra = 1;
    } else if ((c & 0xf0) == 0xe0) {
      cp = c & 0x0f;
      extra = 2;
    } else if ((c & 0xf8) == 0xf0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      continue;
    }
    if (i + extra >= text.size()) continue;
    bool ok = true;
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xc0) != 0x80) {
        ok = false;
        break;
      }
      // Each continuation byte adds six bits: e3 80 80 starts as 0x3, becomes 0xc0 and then
      // 0x3000, which counts as whitespace below.
      cp = (cp << 6) | (cc & 0x3f);
    }
    // Staying on the lead byte lets the loop examine the following bytes one by one, so a blank
    // after a broken sequence is still found.
    if (!ok) continue;
    i += extra;
    // Space separators, line and paragraph separators; the no-break spaces are not
    // whitespace here.
    if (cp == 0x1680 || (cp >= 0x2000 && cp <= 0x2006) || (cp >= 0x2008 && cp <= 0x200a) ||
        cp == 0x2028 || cp == 0x2029 || cp == 0x205f || cp == 0x3000) {
      return true;
    }
  }
  return false;
}

std::string LineParser::joinArguments(const std::vector<std::string>& args) {
  std::string line;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (i > 0) line += ' ';
    bool quoted = !arg.empty() && ((arg.front() == '\'' && arg.back() == '\'') ||
                                   (arg.front() == '"' && arg.back() == '"'));
    if (!quoted && containsWhitespace(arg)) {
      line += '"';
      line += arg;
      line += '"';
    } else {
      line += arg;
    }
  }
  return line;
}

}  // namespace tolva::shell
