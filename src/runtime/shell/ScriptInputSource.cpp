#include "runtime/shell/ScriptInputSource.h"

#include <string>

#include "runtime/failure/Failure.h"
#include "runtime/shell/LineParser.h"

namespace tolva::shell {

namespace {

bool readLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  // The continuation test does not skip a carriage return, so one left here would hide a trailing
  // backslash in a CRLF script.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// When the line ends in a backslash followed only by whitespace, the position of that
// backslash.
std::string::size_type continuationAt(const std::string& line) {
  auto last = line.find_last_not_of(" \t\f\v");
  if (last == std::string::npos || line[last] != '\\') return std::string::npos;
  return last;
}

}  // namespace

InputEvent ScriptInputSource::next() {
  std::string text;
  if (!readLine(in_, text)) return InputEvent::noneLeft();
  for (auto at = continuationAt(text); at != std::string::npos; at = continuationAt(text)) {
    std::string more;
    if (!readLine(in_, more)) return InputEvent::noneLeft();
    // In place: a script of many continued lines costs its length, not its length squared.
    text.resize(at);
    text += ' ';
    text += more;
  }
  ParsedLine parsed = LineParser::splitInteractive(text);
  if (parsed.incomplete) throw Failure("EOFError", *parsed.incomplete);
  return InputEvent::line(std::move(parsed.words), std::move(text));
}

}  // namespace tolva::shell
