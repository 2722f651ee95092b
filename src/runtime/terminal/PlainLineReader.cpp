#include "runtime/terminal/PlainLineReader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "runtime/failure/Failure.h"
#include "runtime/terminal/Signals.h"

namespace tolva::terminal {

void PlainLineReader::failInput(int error) {
  // An input that cannot be read (a directory, a closed descriptor) will not recover: the
  // failure is reported once and the next read finds the input ended.
  ended_ = true;
  throw Failure("IOException", std::string("standard input: ") + std::strerror(error));
}

bool PlainLineReader::fill() {
  for (;;) {
    Signals::throwIfPending();
    struct pollfd fds[2] = {{fd_, POLLIN, 0}, {Signals::wakeFd(), POLLIN, 0}};
    int count = Signals::wakeFd() >= 0 ? 2 : 1;
    if (::poll(fds, static_cast<nfds_t>(count), -1) < 0) {
      if (errno == EINTR) continue;
      failInput(errno);
    }
    if (count == 2 && (fds[1].revents & POLLIN) != 0) {
      Signals::throwIfPending();
      char byte;
      while (::read(Signals::wakeFd(), &byte, 1) > 0) {
      }
      continue;
    }
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) continue;
    char chunk[4096];
    ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      failInput(errno);
    }
    if (n == 0) return false;
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
  }
}

ReadResult PlainLineReader::readLine(const std::string& prompt) {
  Signals::throwIfPending();
  writePrompt_(prompt);
  for (;;) {
    auto newline = buffer_.find('\n');
    if (newline != std::string::npos) {
      std::string line = buffer_.substr(0, newline);
      buffer_.erase(0, newline + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return {ReadResult::Kind::Line, std::move(line)};
    }
    // Once the end was seen, fill is not called again; remaining text goes out first, and
    // EndOfInput follows on the next call.
    if (ended_ || !fill()) {
      ended_ = true;
      if (buffer_.empty()) return {ReadResult::Kind::EndOfInput, {}};
      // A last line without a line feed is still a line.
      std::string line = std::move(buffer_);
      // A moved-from string has no guaranteed content.
      buffer_.clear();
      return {ReadResult::Kind::Line, std::move(line)};
    }
  }
}

}  // namespace tolva::terminal
