// tolva-standin: a loopback HTTPS stand-in for the screening service, for the end-to-end
// tests and the demo. It answers POST /sanctions/query from a small bundled fictional list.
//
//   tolva-standin --cert FILE --key FILE [--port N] [--host ADDRESS] [--api-key-file FILE]
//
// The API key comes from --api-key-file or from TOLVA_STANDIN_API_KEY, never from the
// command line, where other users of the machine could read it.
#include <arpa/inet.h>
#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "ScreeningService.h"

namespace {

constexpr int kUsageError = 2;

struct Options {
  int port = 0;
  std::string host = "127.0.0.1";
  std::string certFile;
  std::string keyFile;
  std::string apiKeyFile;
};

[[noreturn]] void fail(const std::string& message, int status = kUsageError) {
  std::cerr << "tolva-standin: " << message << std::endl;
  std::exit(status);
}

// Only loopback addresses: the stand-in is a test double and must not be reachable from
// other machines.
bool isLoopback(const std::string& host) {
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

Options parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) fail("option " + name + " needs a value");
      return argv[++i];
    };
    if (name == "--port") {
      const std::string text = value();
      char* end = nullptr;
      const long port = std::strtol(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0' || port < 0 || port > 65535) fail("invalid port: " + text);
      options.port = static_cast<int>(port);
    } else if (name == "--host") {
      options.host = value();
    } else if (name == "--cert") {
      options.certFile = value();
    } else if (name == "--key") {
      options.keyFile = value();
    } else if (name == "--api-key-file") {
      options.apiKeyFile = value();
    } else if (name == "--api-key") {
      // Deliberately not supported; the value is not echoed.
      fail("the API key is not taken on the command line: use --api-key-file or TOLVA_STANDIN_API_KEY");
    } else {
      fail("unknown option: " + name +
           "\nusage: tolva-standin --cert FILE --key FILE [--port N] [--host ADDRESS] [--api-key-file FILE]");
    }
  }
  if (options.certFile.empty() || options.keyFile.empty()) fail("--cert and --key are required");
  if (!isLoopback(options.host)) fail("refusing to listen on a non-loopback address: " + options.host);
  return options;
}

std::string readApiKey(const Options& options) {
  std::string key;
  if (!options.apiKeyFile.empty()) {
    std::ifstream in(options.apiKeyFile, std::ios::binary);
    if (!in) fail("cannot read the API key file " + options.apiKeyFile);
    std::ostringstream text;
    text << in.rdbuf();
    key = text.str();
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
  } else if (const char* fromEnvironment = std::getenv("TOLVA_STANDIN_API_KEY")) {
    key = fromEnvironment;
  }
  if (key.empty()) fail("no API key: give --api-key-file FILE or set TOLVA_STANDIN_API_KEY");
  return key;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parseOptions(argc, argv);
  const tolva::standin::ScreeningService service(readApiKey(options));

  // Interrupt and termination are taken by one thread with sigwait, so that stopping the
  // server happens in ordinary code rather than in a signal handler. Block them before any
  // other thread exists so every worker inherits the mask.
  // A shell starts background jobs with the interrupt ignored; take both signals back, as
  // sigwait never sees a signal whose disposition is to ignore it.
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a client that goes away must not end the service

  httplib::SSLServer server(options.certFile.c_str(), options.keyFile.c_str());
  if (!server.is_valid()) fail("cannot load the certificate or key", 1);

  // Address reuse only, so a restart finds its port free at once; not port sharing, which
  // the library turns on by default and which would let a second, stale stand-in quietly
  // take a share of the connections.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });

  // Answers go out at once: without this, the header and body writes of one answer meet the
  // client's delayed acknowledgement and every call waits tens of milliseconds.
  server.set_tcp_nodelay(true);

  // A connection serves as many requests as its client sends: the library's default closes
  // it after five answers, and every client then pays a new TLS handshake per five queries.
  server.set_keep_alive_max_count(std::numeric_limits<std::size_t>::max());

  server.Post("/sanctions/query", [&service](const httplib::Request& request, httplib::Response& response) {
    tolva::standin::Answer answer = service.query(request);
    response.status = answer.status;
    if (!answer.contentType.empty()) response.set_content(answer.body, answer.contentType.c_str());
  });

  int port = options.port;
  if (port == 0) {
    port = server.bind_to_any_port(options.host);
    if (port < 0) fail("cannot listen on " + options.host, 1);
  } else if (!server.bind_to_port(options.host, port)) {
    fail("cannot listen on " + options.host + ":" + std::to_string(port), 1);
  }

  std::atomic<bool> listenEnded{false};
  std::atomic<bool> stoppedBySignal{false};
  std::thread stopper([&] {
    int signalNumber = 0;
    sigwait(&stopSignals, &signalNumber);
    if (listenEnded) return;
    stoppedBySignal = true;
    // A signal that comes before the accept loop has started must still stop it.
    while (!server.is_running() && !listenEnded) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server.stop();
  });

  const bool bracket = options.host.find(':') != std::string::npos;
  std::cout << "tolva-standin listening on https://" << (bracket ? "[" : "") << options.host
            << (bracket ? "]" : "") << ":" << port << std::endl;

  const bool listened = server.listen_after_bind();
  listenEnded = true;
  if (!stoppedBySignal) pthread_kill(stopper.native_handle(), SIGTERM);  // wake the waiter
  stopper.join();
  return (listened || stoppedBySignal) ? 0 : 1;
}
