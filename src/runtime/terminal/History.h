#pragma once

#include <string>
#include <vector>

namespace tolva::terminal {

// The lines the line reader returned in this run, oldest first, kept by these rules: an
// empty line or one that begins with a blank is not kept, a kept line is trimmed, and a
// line equal to the last kept one is not kept again.
class History {
 public:
  // Offers a line read; returns whether it was kept.
  bool add(const std::string& line);

  const std::vector<std::string>& entries() const { return entries_; }

  // Reads earlier entries from a history file (one per line); a missing file is no entry.
  void load(const std::string& path);
  // Writes the entries to a history file readable by its owner only; returns false when
  // the file cannot be written.
  bool save(const std::string& path) const;

 private:
  std::vector<std::string> entries_;
};

}  // namespace tolva::terminal
