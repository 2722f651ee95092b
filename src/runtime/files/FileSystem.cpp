/*
 * Wraps POSIX directory and file reading and reports errors as failures that name the path.
 * fileSystemFailure translates errno for both, and checkPath runs before a path reaches the
 * system, because a C string would end at an embedded NUL. readUtf8File passes the bytes it read
 * to firstInvalidUtf8 and returns them unchanged when that finds nothing.
 */
#include "runtime/files/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tolva {

FileSystemFailure fileSystemFailure(const std::string& path, int errnoValue) {
  const char* kind = "FileSystemException";
  switch (errnoValue) {
    case ENOENT: kind = "NoSuchFileException"; break;
    case ENOTDIR: kind = "NotDirectoryException"; break;
    case EACCES:
    case EPERM: kind = "AccessDeniedException"; break;
    default: break;
  }
  return FileSystemFailure(kind, path + ": " + std::strerror(errnoValue));
}

void checkPath(const std::string& path) {
  if (path.find('\0') != std::string::npos) {
    std::string shown;
    // A NUL is spelled out as backslash and zero; a raw one would cut the message short in what().
    for (char c : path) shown += (c == '\0') ? std::string("\\0") : std::string(1, c);
    throw Failure("InvalidPathException", "Nul character not allowed: " + shown);
  }
}

DirectoryListing::DirectoryListing(std::string directory) : directory_(std::move(directory)) {
  checkPath(directory_);
  // An empty directory means the current one; pathOf then returns bare names, which resolve
  // against the same place.
  dir_ = ::opendir(directory_.empty() ? "." : directory_.c_str());
  if (dir_ == nullptr) throw fileSystemFailure(directory_, errno);
}

DirectoryListing::~DirectoryListing() {
  // An error from closedir is dropped here, since a destructor must not throw; close() reports it.
  if (dir_ != nullptr) ::closedir(dir_);
}

std::optional<std::string> DirectoryListing::next() {
  for (;;) {
    // readdir returns null both at the end and on an error, and leaves errno alone at the end, so
    // clearing it first tells the two apart.
    errno = 0;
    dirent* entry = ::readdir(dir_);
    if (entry == nullptr) {
      if (errno != 0) throw fileSystemFailure(directory_, errno);
      return std::nullopt;
    }
    std::string name = entry->d_name;
    if (name != "." && name != "..") return name;
  }
}

std::string DirectoryListing::pathOf(const std::string& name) const {
  if (directory_.empty()) return name;
  if (directory_.back() == '/') return directory_ + name;
  return directory_ + "/" + name;
}

void DirectoryListing::close() {
  DIR* dir = dir_;
  // Cleared before closedir, so neither a second close() nor the destructor closes the handle
  // again, even when this call throws. next() needs a listing that is still open.
  dir_ = nullptr;
  if (dir != nullptr && ::closedir(dir) != 0) throw fileSystemFailure(directory_, errno);
}

std::optional<std::size_t> firstInvalidUtf8(const std::string& bytes, std::size_t* length) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  auto bad = [&](std::size_t at, std::size_t len) {
    if (length) *length = len;
    return std::optional<std::size_t>(at);
  };
  while (i < n) {
    unsigned char b = s[i];
    if (b < 0x80) { ++i; continue; }
    std::size_t len;
    // These bounds apply to the second byte only; later ones take the full 80 to BF. After E0 or
    // F0 a smaller second byte would be an overlong form, and after F4 a larger one would pass
    // U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) len = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return bad(i, 1);
    }
    for (std::size_t k = 1; k < len; ++k) {
      // The input ends inside a sequence, and the k bytes seen so far are the malformed part. For
      // 41 E2 82 the result is offset 1 with length 2.
      if (i + k >= n) return bad(i, k);
      unsigned char c = s[i + k];
      unsigned char l = (k == 1) ? lo : 0x80, h = (k == 1) ? hi : 0xBF;
      if (c < l || c > h) return bad(i, k);
    }
    i += len;
  }
  return std::nullopt;
}

std::string readUtf8File(const std::string& path) {
  checkPath(path);
  // Non-blocking open, so a FIFO or device among the entries cannot stall the run.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) throw fileSystemFailure(path, errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw fileSystemFailure(path, errno);
  // Opening a directory read-only succeeds, so it has to be refused here.
  if (S_ISDIR(st.st_mode)) throw FileSystemFailure("IOException", path + ": " + std::strerror(EISDIR));
  if (!S_ISREG(st.st_mode)) throw FileSystemFailure("IOException", path + ": not a regular file");
  std::string bytes;
  // The size is just a hint for reserving; the loop reads until read returns 0, so a file that has
  // grown since is still taken whole.
  if (st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw fileSystemFailure(path, errno);
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  std::size_t badLength = 0;
  if (auto at = firstInvalidUtf8(bytes, &badLength)) {
    throw MalformedInputFailure("Input length = " + std::to_string(badLength) + ": " + path +
                                " is not valid UTF-8 at byte offset " + std::to_string(*at));
  }
  return bytes;
}

}  // namespace tolva
