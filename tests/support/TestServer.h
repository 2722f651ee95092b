#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tolva::test {

// A loopback HTTP/1.1 server for tests, on 127.0.0.1 and an ephemeral port, plain TCP or
// TLS. It answers each request with a scripted raw reply, records the raw bytes of every
// request (before replying) and counts accepted connections. Connections are kept open
// between requests unless a reply says otherwise. Stops and joins its threads on
// destruction.
//
//   TestServer server;                                   // plain http
//   server.enqueue(jsonReply(R"({"hitCount":2})"));
//   ... client calls server.baseUrl() + "/sanctions/query" ...
//   CapturedRequest req = parseRequest(server.requests().at(0));
class TestServer {
 public:
  // One answer: bytes written exactly as given (status line, headers, body), then the
  // connection is closed when `close` is set or the reply's headers say "Connection: close". An empty `raw` with `close` closes the
  // connection without answering.
  struct Reply {
    Reply() = default;
    Reply(std::string rawBytes, bool closeAfter = false) : raw(std::move(rawBytes)), close(closeAfter) {}

    std::string raw;
    bool close = false;
    // Further bytes after `raw`: called again and again, it appends the next piece to its
    // argument and returns false when there is no more. Writing also ends when the client
    // stops reading and closes.
    std::function<bool(std::string& next)> more;
    // Ends the connection with a reset (no TLS close, no orderly FIN) after the answer.
    bool reset = false;
  };
  // Makes the reply to one request from its raw bytes.
  using Handler = std::function<Reply(const std::string& rawRequest)>;

  // Plain TCP.
  TestServer();
  // TLS with a PEM certificate (chain) file and its PEM key file; on `port` when it is not 0
  // (the program under test talks to a fixed loopback port). Throws when the port is taken.
  TestServer(const std::string& certFile, const std::string& keyFile, int port = 0);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  int port() const;
  // "http://127.0.0.1:PORT", or "https://localhost:PORT" for TLS (the test certificates
  // name localhost).
  std::string baseUrl() const;

  // Queues a reply; requests take queued replies in order. When the queue is empty the
  // handler answers, and without one a "500 No Reply Scripted" reply.
  void enqueue(std::string raw, bool close = false);
  void enqueue(Reply reply);
  void setHandler(Handler handler);

  // The raw bytes of every complete request received so far, in order.
  std::vector<std::string> requests() const;
  // How many reads each request's bytes took, in order (with TLS, a read takes one record).
  std::vector<int> requestReads() const;
  // How many connections were accepted so far (TLS ones before their handshake).
  int acceptedConnections() const;
  // How many connections the server has closed or seen closed so far.
  int closedConnections() const;
  // Waits until `count` connections are closed; false if that has not happened in 10 s.
  bool waitForClosedConnections(int count) const;
  // The bytes of all answers written so far.
  std::size_t bytesSent() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A raw reply: "HTTP/1.1 <status> <reason>", the header fields in order, an empty line
// and the body. Adds nothing of its own.
std::string rawReply(int status, const std::string& reason,
                     const std::vector<std::pair<std::string, std::string>>& headers,
                     const std::string& body);

// "200 OK" with "Content-Type: application/json", the body's "Content-Length" and the body.
std::string jsonReply(const std::string& body);

// A request as it came over the wire, taken apart.
struct CapturedRequest {
  std::string requestLine;  // "POST /sanctions/query HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;  // in order, names as sent
  std::string body;         // de-chunked when the request was chunked
  std::vector<std::size_t> chunkSizes;  // sizes of the data chunks, the last 0 chunk not included
  bool chunked = false;

  // How many header fields bear this name (ignoring case); the value of the first.
  std::size_t count(const std::string& name) const;
  std::string header(const std::string& name) const;
};

// Takes one complete raw request apart. Throws std::runtime_error when it is malformed.
CapturedRequest parseRequest(const std::string& raw);

// The test certificates' directory: the CA (ca.pem), the trusted server pair (server.pem,
// server.key) and an unrelated self-signed pair (untrusted.pem, untrusted.key).
std::string testCaDir();

// The content of the test CA certificate (ca.pem), as a client's trusted bundle.
std::string testCaBundle();

}  // namespace tolva::test
