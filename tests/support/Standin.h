#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

namespace tolva::test {

// A running tolva-standin process on 127.0.0.1, serving the test CA's server certificate.
// The constructor returns once the service says it is listening (or throws); the destructor
// stops it. The key reaches the process through its environment, never its arguments.
class Standin {
 public:
  // Starts the stand-in on `port` (0: a free port the system picks) answering to `apiKey`.
  explicit Standin(const std::string& apiKey, int port = TOLVA_TEST_PORT);
  ~Standin();

  Standin(const Standin&) = delete;
  Standin& operator=(const Standin&) = delete;

  // The port the service listens on (the chosen one when started with port 0).
  int port() const { return port_; }

  // "https://127.0.0.1:PORT".
  std::string baseUrl() const;

  // Sends `signalNumber` (termination by default) and waits for the process; returns its
  // exit status (128 + signal number when a signal ended it). Later calls return the same.
  int stop(int signalNumber = SIGTERM);

 private:
  pid_t pid_ = -1;
  int output_ = -1;  // read end of the process's standard output
  int port_ = 0;
  int exitStatus_ = -1;
};

// What a run of the stand-in binary to its end gave.
struct StandinRun {
  int exitStatus = -1;
  std::string output;  // standard output and standard error together
};

// Runs the stand-in binary with `args` and exactly the environment `env` ("NAME=value"
// entries) until it ends, for checking how it refuses to start. A process still running
// after `limit` is sent the termination signal.
StandinRun runStandinToEnd(const std::vector<std::string>& args, const std::vector<std::string>& env,
                           std::chrono::milliseconds limit = std::chrono::seconds(10));

// One answer of the stand-in as a plain HTTPS client saw it.
struct StandinReply {
  long status = 0;
  std::string contentType;  // empty when the answer has none
  std::string body;
};

// A plain HTTPS client of the stand-in, trusting only the test CA, that keeps its connection
// from one request to the next as long as the service leaves it open.
class StandinClient {
 public:
  StandinClient();
  ~StandinClient();

  StandinClient(const StandinClient&) = delete;
  StandinClient& operator=(const StandinClient&) = delete;

  // Sends one POST with `headers` ("Name: value") and `body` to `url`. With `chunked` the
  // body goes out in chunked transfer coding, as the program's client sends it. Throws when
  // no answer comes.
  StandinReply post(const std::string& url, const std::vector<std::string>& headers, const std::string& body,
                    bool chunked = false);

  // How many connections the requests so far have opened.
  long connectionsOpened() const { return connectionsOpened_; }

 private:
  void* curl_;  // the CURL easy handle
  long connectionsOpened_ = 0;
};

// StandinClient::post on a connection of its own.
StandinReply postToStandin(const std::string& url, const std::vector<std::string>& headers, const std::string& body,
                           bool chunked = false);

}  // namespace tolva::test
