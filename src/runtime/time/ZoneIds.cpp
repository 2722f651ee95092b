/*
 * Decides whether a zone id is acceptable, by form first and by file system last. Offset ids are
 * settled from their text alone; other ids must pass a character check before they are joined to
 * the directory path, and then the file's type and first bytes decide.
 */
#include "runtime/time/ZoneIds.h"

#include <sys/stat.h>

#include <cstdio>

namespace tolva {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The caller has checked that both positions hold digits.
int twoDigits(std::string_view s, std::size_t at) { return (s[at] - '0') * 10 + (s[at + 1] - '0'); }

bool allDigitsAt(std::string_view s, std::initializer_list<std::size_t> positions) {
  for (std::size_t p : positions) {
    if (p >= s.size() || !isDigit(s[p])) return false;
  }
  return true;
}

// A signed offset: +h, +hh, +hh:mm, +hhmm, +hh:mm:ss, +hhmmss.
bool isSignedOffset(std::string_view s) {
  if (s.empty() || (s[0] != '+' && s[0] != '-')) return false;
  const std::string_view r = s.substr(1);
  int h = 0, m = 0, sec = 0;
  // The length picks the form, so each branch reads fixed positions: "+0530" leaves "0530", size
  // 4, giving 5 hours and 30 minutes.
  if (r.size() == 1 && isDigit(r[0])) {
    h = r[0] - '0';
  } else if (r.size() == 2 && allDigitsAt(r, {0, 1})) {
    h = twoDigits(r, 0);
  } else if (r.size() == 5 && r[2] == ':' && allDigitsAt(r, {0, 1, 3, 4})) {
    h = twoDigits(r, 0);
    m = twoDigits(r, 3);
  } else if (r.size() == 4 && allDigitsAt(r, {0, 1, 2, 3})) {
    h = twoDigits(r, 0);
    m = twoDigits(r, 2);
  } else if (r.size() == 8 && r[2] == ':' && r[5] == ':' && allDigitsAt(r, {0, 1, 3, 4, 6, 7})) {
    h = twoDigits(r, 0);
    m = twoDigits(r, 3);
    sec = twoDigits(r, 6);
  } else if (r.size() == 6 && allDigitsAt(r, {0, 1, 2, 3, 4, 5})) {
    h = twoDigits(r, 0);
    m = twoDigits(r, 2);
    sec = twoDigits(r, 4);
  } else {
    return false;
  }
  if (h > 18 || m > 59 || sec > 59) return false;
  // The limit holds for the total: "+18:00" gives 64800 and passes, "+18:01" gives 64860 and
  // fails.
  return h * 3600 + m * 60 + sec <= 18 * 3600;
}

bool isTzFile(const std::string& path) {
  struct stat st;
  // An id that names a directory can pass the shape check but is refused here.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char magic[4] = {};
  const std::size_t n = std::fread(magic, 1, sizeof magic, f);
  std::fclose(f);
  return n == 4 && magic[0] == 'T' && magic[1] == 'Z' && magic[2] == 'i' && magic[3] == 'f';
}

bool isRegionIdShape(std::string_view id) {
  if (id.size() < 2 || !isLetter(id[0]) || id.back() == '/') return false;
  char previous = 0;
  for (char c : id) {
    const bool allowed = isLetter(c) || isDigit(c) || c == '/' || c == '_' || c == '+' || c == '-';
    if (!allowed || (c == '/' && previous == '/')) return false;
    previous = c;
  }
  return true;
}

}  // namespace

bool isOffsetZoneId(std::string_view id) {
  if (id == "Z" || id == "UTC" || id == "GMT" || id == "UT") return true;
  for (std::string_view prefix : {"UTC", "GMT", "UT"}) {
    // The second substr runs only after the prefix matched, so its start never lies beyond the
    // end. "GMT0" fails here for lack of a sign and can still match as a region file.
    if (id.substr(0, prefix.size()) == prefix && isSignedOffset(id.substr(prefix.size()))) return true;
  }
  return isSignedOffset(id);
}

bool isKnownZoneId(std::string_view id, const std::string& zoneInfoDir) {
  if (isOffsetZoneId(id)) return true;
  if (!isRegionIdShape(id)) return false;
  return isTzFile(zoneInfoDir + "/" + std::string(id));
}

}  // namespace tolva
