#pragma once

#include <dirent.h>

#include <optional>
#include <string>

#include "runtime/failure/Failure.h"

namespace tolva {

// A failure of the file system: the kind names what went wrong (NoSuchFileException,
// NotDirectoryException, AccessDeniedException, FileSystemException), the message gives the
// path and the system's reason.
class FileSystemFailure : public Failure {
 public:
  FileSystemFailure(std::string kind, std::string message) : Failure(std::move(kind), std::move(message)) {}
};

// Text that is not valid UTF-8; the message says where the bad bytes are.
class MalformedInputFailure : public Failure {
 public:
  explicit MalformedInputFailure(std::string message)
      : Failure("MalformedInputException", std::move(message)) {}
};

// The failure for a system call on `path` that failed with `errnoValue`.
FileSystemFailure fileSystemFailure(const std::string& path, int errnoValue);

// Fails with InvalidPathException when the text cannot name a path (it holds a NUL).
void checkPath(const std::string& path);

// The entries of one directory, read one at a time in the order the file system gives them
// ("." and ".." left out). Closed by close() or, at the latest, by the destructor.
class DirectoryListing {
 public:
  // Opens the listing; fails when the directory does not exist, is not a directory or cannot
  // be read.
  explicit DirectoryListing(std::string directory);
  ~DirectoryListing();
  DirectoryListing(const DirectoryListing&) = delete;
  DirectoryListing& operator=(const DirectoryListing&) = delete;

  // The next entry's name, or nothing when the listing is exhausted.
  std::optional<std::string> next();
  // The path of an entry: the directory, "/" and the name.
  std::string pathOf(const std::string& name) const;
  // Closes the listing once; fails when the system reports an error.
  void close();

 private:
  std::string directory_;
  DIR* dir_ = nullptr;
};

// Reads a whole regular file and checks that its bytes are UTF-8 (strictly: no overlong
// forms, no surrogates, nothing above U+10FFFF). A byte-order mark stays in the text.
std::string readUtf8File(const std::string& path);

// The offset of the first byte that is not part of valid UTF-8, or nothing. `length` receives
// the number of bytes of the malformed sequence.
std::optional<std::size_t> firstInvalidUtf8(const std::string& bytes, std::size_t* length = nullptr);

}  // namespace tolva
