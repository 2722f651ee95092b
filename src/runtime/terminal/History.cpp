/*
 * Keeps entered lines in memory and moves them to and from a file with one entry per line. Loaded
 * lines pass through the same add as typed ones, so the blank, trim and repeat rules hold for
 * both.
 */
#include "runtime/terminal/History.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace tolva::terminal {

namespace {

std::string trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n\f\v");
  if (begin == std::string::npos) return {};
  size_t end = text.find_last_not_of(" \t\r\n\f\v");
  return text.substr(begin, end - begin + 1);
}

}  // namespace

bool History::add(const std::string& line) {
  if (line.empty() || line[0] == ' ') return false;
  std::string kept = trim(line);
  if (kept.empty()) return false;
  // Compared after trimming, so "ls " straight after "ls" is dropped, while "ls", "cd", "ls" keeps
  // all three.
  if (!entries_.empty() && entries_.back() == kept) return false;
  entries_.push_back(std::move(kept));
  return true;
}

void History::load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    add(line);
  }
}

bool History::save(const std::string& path) const {
  // Created owner-only: the history may hold values typed at the prompt.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::fchmod(fd, 0600);
  std::string text;
  for (const auto& entry : entries_) {
    // One entry per line: a multi-line entry is stored with its breaks as blanks.
    for (char c : entry) text += (c == '\n' || c == '\r') ? ' ' : c;
    text += '\n';
  }
  bool ok = true;
  size_t written = 0;
  // write may take fewer bytes than asked, so the loop goes on from the count written so far.
  while (written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n <= 0) {
      ok = false;
      break;
    }
    written += static_cast<size_t>(n);
  }
  // close can report a write error that came late.
  if (::close(fd) != 0) ok = false;
  return ok;
}

}  // namespace tolva::terminal
