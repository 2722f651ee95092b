/*
 * Serves scripted HTTP/1.1 replies on the loopback address, over plain TCP or TLS, and records
 * what clients send. An acceptor thread gives every accepted connection a thread running serve(),
 * which collects bytes until parseFirst finds a whole request, asks replyFor for the answer and
 * writes it. Tests script replies and read the records from their own threads, so that shared data
 * is guarded by one mutex. The listening socket, port and TLS context are set before the acceptor
 * starts. Shutdown goes in a fixed order: wake and join the acceptor, shut the connections down,
 * join their threads, then close the descriptors.
 */
#include "support/TestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <sstream>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace tolva::test {

namespace {

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The result points into the caller's text and is valid only as long as that text is.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Takes apart the first request in `data`. Returns nothing while it is incomplete; sets
// `length` to its size in bytes. Throws std::runtime_error when it is malformed.
std::optional<CapturedRequest> parseFirst(std::string_view data, std::size_t& length) {
  // No state is kept between calls: serve() calls again with a longer buffer, and parsing starts
  // over from the first byte.
  std::size_t headEnd = data.find("\r\n\r\n");
  if (headEnd == std::string_view::npos) return std::nullopt;
  CapturedRequest req;
  std::string_view head = data.substr(0, headEnd);
  std::size_t lineEnd = head.find("\r\n");
  req.requestLine = std::string(head.substr(0, lineEnd));
  while (lineEnd != std::string_view::npos) {
    std::size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    // The last header line has no CRLF inside `head`, so it runs to the end of `head` and ends the
    // loop.
    std::string_view line = head.substr(start, lineEnd == std::string_view::npos ? std::string_view::npos
                                                                                 : lineEnd - start);
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) throw std::runtime_error("header line without a colon");
    // Only the first colon splits the line: "Host: localhost:8443" gives "Host" and
    // "localhost:8443".
    req.headers.emplace_back(std::string(line.substr(0, colon)), std::string(trim(line.substr(colon + 1))));
  }
  std::size_t pos = headEnd + 4;
  if (equalsIgnoreCase(req.header("Transfer-Encoding"), "chunked")) {
    req.chunked = true;
    while (true) {
      std::size_t sizeEnd = data.find("\r\n", pos);
      if (sizeEnd == std::string_view::npos) return std::nullopt;
      std::string sizeText(data.substr(pos, sizeEnd - pos));
      // Drops a chunk extension: "1a;x=1" becomes "1a", a chunk of 26 bytes.
      sizeText = sizeText.substr(0, sizeText.find(';'));
      // Checked beforehand because stoul would also accept leading blanks, a sign or a "0x"
      // prefix.
      if (sizeText.empty() || sizeText.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        throw std::runtime_error("bad chunk size line");
      }
      std::size_t size = std::stoul(sizeText, nullptr, 16);
      pos = sizeEnd + 2;
      if (size == 0) {
        // Trailer fields, then the empty line.
        while (true) {
          // Trailer fields are skipped and not recorded in the request, but they count towards its
          // length.
          std::size_t end = data.find("\r\n", pos);
          if (end == std::string_view::npos) return std::nullopt;
          bool empty = end == pos;
          pos = end + 2;
          if (empty) break;
        }
        break;
      }
      // The chunk's data and its closing CRLF must both be there. For "5\r\nhello\r\n", `pos`
      // stands at the "h" and moves on by 7.
      if (data.size() < pos + size + 2) return std::nullopt;
      if (data.substr(pos + size, 2) != "\r\n") throw std::runtime_error("chunk not ended by CRLF");
      req.body.append(data.substr(pos, size));
      req.chunkSizes.push_back(size);
      pos += size + 2;
    }
  } else if (req.count("Content-Length") > 0) {
    std::size_t size = std::stoul(req.header("Content-Length"));
    if (data.size() < pos + size) return std::nullopt;
    req.body = std::string(data.substr(pos, size));
    pos += size;
  }
  // Without either header the body is empty and the request ends with its head. Bytes after
  // `length` belong to the next request.
  length = pos;
  return req;
}

// True when the reply's header block holds "Connection: close".
bool saysClose(std::string_view reply) {
  std::string_view head = reply.substr(0, reply.find("\r\n\r\n"));
  std::size_t pos = 0;
  // The first CRLF found is the one ending the status line, so only header lines are examined.
  while ((pos = head.find("\r\n", pos)) != std::string_view::npos) {
    pos += 2;
    // On the last line find() gives npos; the huge length that results is cut by substr to what is
    // left.
    std::string_view line = head.substr(pos, head.find("\r\n", pos) - pos);
    std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && equalsIgnoreCase(trim(line.substr(0, colon)), "Connection") &&
        equalsIgnoreCase(trim(line.substr(colon + 1)), "close")) {
      return true;
    }
  }
  return false;
}

// SSL_write has no counterpart to MSG_NOSIGNAL, so a client that has gone away could end the whole
// test process with SIGPIPE. The setting is process-wide and made once.
void ignoreBrokenPipes() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

}  // namespace

std::size_t CapturedRequest::count(const std::string& name) const {
  std::size_t n = 0;
  for (const auto& [k, v] : headers) {
    if (equalsIgnoreCase(k, name)) ++n;
  }
  return n;
}

// Gives an empty string both for a missing header and for an empty value; count() tells them
// apart.
std::string CapturedRequest::header(const std::string& name) const {
  for (const auto& [k, v] : headers) {
    if (equalsIgnoreCase(k, name)) return v;
  }
  return {};
}

CapturedRequest parseRequest(const std::string& raw) {
  std::size_t length = 0;
  // Bytes after the first complete request are ignored, as `length` is not looked at here.
  std::optional<CapturedRequest> req = parseFirst(raw, length);
  if (!req) throw std::runtime_error("incomplete request");
  return *req;
}

std::string rawReply(int status, const std::string& reason,
                     const std::vector<std::pair<std::string, std::string>>& headers,
                     const std::string& body) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
  for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
  // The empty line is added even when there are no headers: status 204 with reason "No Content"
  // gives "HTTP/1.1 204 No Content\r\n\r\n".
  return out + "\r\n" + body;
}

std::string jsonReply(const std::string& body) {
  return rawReply(200, "OK",
                  {{"Content-Type", "application/json"}, {"Content-Length", std::to_string(body.size())}},
                  body);
}

std::string testCaDir() { return TOLVA_TEST_CA_DIR; }

struct TestServer::State {
  int listenFd = -1;
  int wakeFd = -1;
  int port = 0;
  SSL_CTX* tls = nullptr;
  std::atomic<bool> stopping{false};

  mutable std::mutex mutex;
  std::deque<Reply> queue;
  Handler handler;
  std::vector<std::string> requests;
  // Runs parallel to `requests`: entry i tells how many reads request i took.
  std::vector<int> reads;
  int accepted = 0;
  int closed = 0;
  std::size_t sent = 0;
  std::condition_variable closedChanged;
  // A descriptor stays open and listed here until stop(), so that its number cannot be reused
  // while it is listed. A connection ended by a reset is the exception and becomes -1.
  std::vector<int> connectionFds;
  std::vector<std::thread> connections;
  std::thread acceptor;

  void start(int wantedPort = 0) {
    ignoreBrokenPipes();
    listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0) throw std::runtime_error("socket failed");
    // Lets a fixed port be bound again while old connections on it are still in TIME_WAIT.
    int one = 1;
    ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(wantedPort));
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd, 16) != 0) {
      throw std::runtime_error(std::string("bind/listen failed: ") + std::strerror(errno));
    }
    socklen_t len = sizeof addr;
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    // With a wanted port of 0 the system picks one at bind, so the real number is read back from
    // the socket.
    port = ntohs(addr.sin_port);
    wakeFd = ::eventfd(0, EFD_CLOEXEC);
    acceptor = std::thread([this] { acceptLoop(); });
  }

  void acceptLoop() {
    while (!stopping) {
      // Waits without a time-out; writing to wakeFd is how stop() gets the thread out of this
      // call.
      pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (stopping || (fds[1].revents & POLLIN)) return;
      if (!(fds[0].revents & POLLIN)) continue;
      int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      // The descriptor and its thread are added under one lock, so the two lists stay in step.
      std::lock_guard<std::mutex> lock(mutex);
      ++accepted;
      connectionFds.push_back(fd);
      connections.emplace_back([this, fd] { serve(fd); });
    }
  }

  Reply replyFor(const std::string& raw, int readCount) {
    Handler h;
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Recorded before the answer goes out, so a client that has its reply will find the request
      // in requests(). Taking the queued reply under the same lock pairs requests and replies in
      // order.
      requests.push_back(raw);
      reads.push_back(readCount);
      if (!queue.empty()) {
        Reply r = std::move(queue.front());
        queue.pop_front();
        return r;
      }
      h = handler;
    }
    // Called without the lock, so a handler may take its time or call the server's own methods,
    // which lock the same mutex. With several connections it can run on several threads at once.
    if (h) return h(raw);
    return {rawReply(500, "No Reply Scripted", {{"Content-Length", "0"}}, ""), false};
  }

  void serve(int fd) {
    SSL* ssl = nullptr;
    if (tls) {
      ssl = SSL_new(tls);
      SSL_set_fd(ssl, fd);
      // A failed handshake still counts as a closed connection; the descriptor itself is left for
      // stop() to close.
      if (SSL_accept(ssl) <= 0) {
        ERR_clear_error();
        SSL_free(ssl);
        ::shutdown(fd, SHUT_RDWR);
        markClosed();
        return;
      }
    }
    auto receive = [&](char* buf, int size) -> int {
      return ssl ? SSL_read(ssl, buf, size) : static_cast<int>(::recv(fd, buf, static_cast<std::size_t>(size), 0));
    };
    auto sendAll = [&](const std::string& bytes) {
      std::size_t done = 0;
      while (done < bytes.size()) {
        // Pieces of at most 65536 bytes fit the int that SSL_write takes and let bytesSent() grow
        // while a long answer is still going out.
        int chunk = static_cast<int>(std::min<std::size_t>(bytes.size() - done, 1 << 16));
        int n = ssl ? SSL_write(ssl, bytes.data() + done, chunk)
                    : static_cast<int>(::send(fd, bytes.data() + done, static_cast<std::size_t>(chunk), MSG_NOSIGNAL));
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
        // Taken only after the write, which can block for as long as the client does not read.
        std::lock_guard<std::mutex> lock(mutex);
        sent += static_cast<std::size_t>(n);
      }
      return true;
    };
    auto sendReply = [&](const Reply& reply) {
      if (!reply.raw.empty() && !sendAll(reply.raw)) return false;
      std::string next;
      while (reply.more) {
        next.clear();
        // The last call may return false and still have appended bytes, so `next` is sent before
        // the loop ends.
        bool last = !reply.more(next);
        if (!next.empty() && !sendAll(next)) return false;
        if (last) break;
      }
      return true;
    };
    bool reset = false;

    std::string buffer;
    // A TLS record carries at most 16384 bytes of plain data, so one read can take a whole record.
    char chunk[16384];
    bool open = true;
    while (open && !stopping) {
      std::size_t length = 0;
      std::optional<CapturedRequest> req;
      int readCount = 0;
      try {
        // Parses before reading, since the last read may already have brought the next request.
        // Such a request is recorded with 0 reads.
        while (!(req = parseFirst(buffer, length))) {
          int n = receive(chunk, sizeof chunk);
          if (n <= 0) {
            open = false;
            break;
          }
          ++readCount;
          buffer.append(chunk, static_cast<std::size_t>(n));
        }
      } catch (const std::runtime_error&) {
        break;  // a malformed request ends the connection
      }
      // The client closed or the read failed; an unfinished request is dropped without being
      // recorded.
      if (!req) break;
      std::string raw = buffer.substr(0, length);
      buffer.erase(0, length);
      Reply reply = replyFor(raw, readCount);
      if (!sendReply(reply)) break;
      if (reply.reset) {
        reset = true;
        break;
      }
      if (reply.close || saysClose(reply.raw)) break;
    }
    if (reset) {
      // Lingering switched on with a time of 0 makes close() drop unsent data and send a reset.
      // Freeing the TLS object without SSL_shutdown leaves out the close notice.
      linger abort{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
      if (ssl) SSL_free(ssl);
      ERR_clear_error();
      {
        // Closing the descriptor is what sends the reset; stop() must not close it again.
        std::lock_guard<std::mutex> lock(mutex);
        // Forgetting the number and closing it happen under one lock, because the system may hand
        // a closed number to the next accepted connection.
        for (int& kept : connectionFds) {
          if (kept == fd) kept = -1;
        }
        ::close(fd);
      }
      markClosed();
      return;
    }
    if (ssl) {
      // Sends the TLS close notice without waiting for the client's. The socket is then shut down
      // below but stays open until stop().
      SSL_shutdown(ssl);
      SSL_free(ssl);
      ERR_clear_error();
    }
    ::shutdown(fd, SHUT_RDWR);
    markClosed();
  }

  // Reached once on each way out of serve(), so `closed` counts every served connection a single
  // time.
  void markClosed() {
    std::lock_guard<std::mutex> lock(mutex);
    ++closed;
    closedChanged.notify_all();
  }

  void stop() {
    stopping = true;
    if (wakeFd >= 0) {
      uint64_t one = 1;
      [[maybe_unused]] ssize_t n = ::write(wakeFd, &one, sizeof one);
    }
    // With the acceptor gone, no connection can be added while the lists are worked through below.
    if (acceptor.joinable()) acceptor.join();
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> lock(mutex);
      for (int fd : connectionFds) {
        // Makes a thread blocked in a read or write return. Closing here instead would free a
        // number that the thread still uses.
        if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
      }
      threads.swap(connections);
    }
    // Joined without the lock, which the ending threads need in markClosed(). A handler that does
    // not return holds up this join.
    for (auto& t : threads) t.join();
    for (int fd : connectionFds) {
      if (fd >= 0) ::close(fd);
    }
    if (listenFd >= 0) ::close(listenFd);
    if (wakeFd >= 0) ::close(wakeFd);
    if (tls) SSL_CTX_free(tls);
  }
};

TestServer::TestServer() : state_(std::make_unique<State>()) { state_->start(); }

TestServer::TestServer(const std::string& certFile, const std::string& keyFile, int port)
    : state_(std::make_unique<State>()) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, certFile.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
    if (ctx) SSL_CTX_free(ctx);
    ERR_clear_error();
    throw std::runtime_error("cannot load the test certificate " + certFile);
  }
  // Must be set before start(), as connection threads read it without a lock to choose between TLS
  // and plain TCP.
  state_->tls = ctx;
  state_->start(port);
}

TestServer::~TestServer() { state_->stop(); }

int TestServer::port() const { return state_->port; }

std::string TestServer::baseUrl() const {
  return (state_->tls ? "https://localhost:" : "http://127.0.0.1:") + std::to_string(state_->port);
}

void TestServer::enqueue(std::string raw, bool close) {
  Reply reply;
  reply.raw = std::move(raw);
  reply.close = close;
  enqueue(std::move(reply));
}

void TestServer::enqueue(Reply reply) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->queue.push_back(std::move(reply));
}

void TestServer::setHandler(Handler handler) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->handler = std::move(handler);
}

std::vector<std::string> TestServer::requests() const {
  // The caller gets a copy made under the lock, so later requests do not change it.
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->requests;
}

std::vector<int> TestServer::requestReads() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->reads;
}

int TestServer::acceptedConnections() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->accepted;
}

int TestServer::closedConnections() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->closed;
}

bool TestServer::waitForClosedConnections(int count) const {
  std::unique_lock<std::mutex> lock(state_->mutex);
  // Returns at once when the count is already reached. While waiting, the mutex is released so
  // that markClosed() can get in.
  return state_->closedChanged.wait_for(lock, std::chrono::seconds(10), [&] { return state_->closed >= count; });
}

std::size_t TestServer::bytesSent() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->sent;
}

std::string testCaBundle() {
  std::ifstream in(testCaDir() + "/ca.pem", std::ios::binary);
  std::ostringstream text;
  // A file that cannot be opened gives an empty string and no exception.
  text << in.rdbuf();
  return text.str();
}

}  // namespace tolva::test
