#include "support/Standin.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace tolva::test {

namespace {

using Clock = std::chrono::steady_clock;

// The first output line must begin with exactly this text; the digits that follow it are the port.
constexpr std::string_view kListening = "tolva-standin listening on https://127.0.0.1:";

// Spawns the stand-in with `args` and exactly `env`; its standard output (and, when
// `withErrors`, its standard error) goes to a pipe whose read end is returned in `output`.
pid_t spawnStandin(const std::vector<std::string>& args, const std::vector<std::string>& env, bool withErrors,
                   int& output) {
  int pipeFds[2];
  // Close-on-exec keeps the pipe's own descriptors out of spawned programs. The dup2 copies made
  // below do not carry the flag, so the child keeps only those.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  if (withErrors) posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);

  std::vector<std::string> argvText{TOLVA_STANDIN_BINARY};
  argvText.insert(argvText.end(), args.begin(), args.end());
  // Pointers are taken only once argvText is complete, because a growing vector may move its
  // strings. The same holds for envText below.
  std::vector<char*> argv;
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText = env;
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int rc = posix_spawn(&pid, TOLVA_STANDIN_BINARY, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While this copy of the write end stays open, reading the pipe would never come to an end of
  // file.
  close(pipeFds[1]);
  // posix_spawn returns the error number itself, so the message is made from rc and not from
  // errno.
  if (rc != 0) {
    close(pipeFds[0]);
    throw std::runtime_error("cannot start " TOLVA_STANDIN_BINARY ": " + std::string(std::strerror(rc)));
  }
  output = pipeFds[0];
  return pid;
}

// Reads from `fd` into `text` until `done(text)` holds, the pipe ends, or `deadline` passes.
template <class Done>
void readUntil(int fd, std::string& text, Clock::time_point deadline, Done done) {
  char buffer[512];
  while (!done(text)) {
    // Worked out anew on each pass, so interrupted calls and small pieces of output do not stretch
    // the deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Zero means that no write end of the pipe is open any more; what was read before stays in
    // `text`.
    if (n <= 0) return;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

// Follows the shell's convention: exit code 2 gives 2, an end by SIGTERM (15) gives 143 and by
// SIGKILL (9) gives 137.
int statusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

// Waits for `pid` up to `limit`, then kills it; returns its exit status.
int waitBounded(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  int waitStatus = 0;
  while (true) {
    // WNOHANG returns 0 while the child still runs, which leads on to the deadline check and a 10
    // ms sleep.
    const pid_t r = waitpid(pid, &waitStatus, WNOHANG);
    if (r == pid) return statusOf(waitStatus);
    if (r < 0 && errno != EINTR) return -1;
    if (Clock::now() >= deadline) {
      kill(pid, SIGKILL);
      // SIGKILL cannot be caught or ignored, so this wait may block; it is repeated only when a
      // signal interrupts it.
      while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
      }
      return statusOf(waitStatus);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Write callback for libcurl. It has to report the full byte count, since any other number makes
// libcurl fail the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

struct Upload {
  std::string body;
  std::size_t offset = 0;
};

// Read callback for libcurl, where returning 0 marks the end of the body. A 10-byte body read
// through a 4-byte buffer gives 4, 4, 2 and then 0.
std::size_t feed(char* buffer, std::size_t size, std::size_t count, void* source) {
  auto* upload = static_cast<Upload*>(source);
  const std::size_t n = std::min(size * count, upload->body.size() - upload->offset);
  upload->body.copy(buffer, n, upload->offset);
  upload->offset += n;
  return n;
}

}  // namespace

Standin::Standin(const std::string& apiKey, int port) {
  const std::string caDir = TOLVA_TEST_CA_DIR;
  pid_ = spawnStandin({"--port", std::to_string(port), "--cert", caDir + "/server.pem", "--key", caDir + "/server.key"},
                      {"TOLVA_STANDIN_API_KEY=" + apiKey}, /*withErrors=*/false, output_);
  std::string text;
  readUntil(output_, text, Clock::now() + std::chrono::seconds(15),
            [](const std::string& t) { return t.find('\n') != std::string::npos; });
  // Without a newline this is all the text read so far, which then shows up in the error message.
  const std::string line = text.substr(0, text.find('\n'));
  if (line.rfind(kListening, 0) != 0) {
    // The destructor does not run when a constructor throws, so the child and the pipe have to be
    // released here.
    stop();
    throw std::runtime_error("tolva-standin did not start listening (port " + std::to_string(port) +
                             "); it wrote: " + line);
  }
  port_ = std::stoi(line.substr(kListening.size()));
}

Standin::~Standin() { stop(); }

std::string Standin::baseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }

int Standin::stop(int signalNumber) {
  if (pid_ > 0) {
    kill(pid_, signalNumber);
    exitStatus_ = waitBounded(pid_, std::chrono::seconds(10));
    // Once reaped, the pid may be given to another process, so it must not be signalled again.
    // Later calls skip this block and return the stored status.
    pid_ = -1;
  }
  if (output_ >= 0) {
    close(output_);
    output_ = -1;
  }
  return exitStatus_;
}

StandinRun runStandinToEnd(const std::vector<std::string>& args, const std::vector<std::string>& env,
                           std::chrono::milliseconds limit) {
  int output = -1;
  const pid_t pid = spawnStandin(args, env, /*withErrors=*/true, output);
  StandinRun run;
  // Read to the end of the output (the process closing its side), then collect the status.
  readUntil(output, run.output, Clock::now() + limit, [](const std::string&) { return false; });
  close(output);
  // A process that refused to start has ended by now; one that did start is stopped here.
  kill(pid, SIGTERM);
  // An ended child stays a zombie until this call, so it keeps its own exit status despite the
  // signal sent above.
  run.exitStatus = waitBounded(pid, std::chrono::seconds(10));
  return run;
}

StandinClient::StandinClient() : curl_(curl_easy_init()) {
  if (!curl_) throw std::runtime_error("curl_easy_init failed");
}

StandinClient::~StandinClient() { curl_easy_cleanup(static_cast<CURL*>(curl_)); }

StandinReply StandinClient::post(const std::string& url, const std::vector<std::string>& headers,
                                 const std::string& body, bool chunked) {
  CURL* curl = static_cast<CURL*>(curl_);
  const std::string ca = std::string(TOLVA_TEST_CA_DIR) + "/ca.pem";
  curl_slist* list = nullptr;
  for (const auto& h : headers) list = curl_slist_append(list, h.c_str());
  if (chunked) list = curl_slist_append(list, "Transfer-Encoding: chunked");
  // An empty value removes the Expect header that libcurl may add by itself, and with it the wait
  // for a "100 Continue".
  list = curl_slist_append(list, "Expect:");
  Upload upload{body};
  StandinReply reply;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  // Options stay on the handle between posts, so each branch sets both the body pointer and the
  // size. Otherwise a chunked post could pick up the fields of an earlier plain one.
  if (chunked) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, -1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, feed);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
  } else {
    // libcurl does not copy these bytes; `body` outlives the transfer below. The explicit size
    // lets the body contain zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  const CURLcode rc = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  char* type = nullptr;
  curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
  if (type) reply.contentType = type;
  long opened = 0;
  // Counts the connections opened by this transfer alone: two posts over one kept connection add 1
  // and then 0.
  curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &opened);
  connectionsOpened_ += opened;
  // The handle outlives this call and must not keep a pointer to the freed list.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(list);
  if (rc != CURLE_OK) throw std::runtime_error("POST " + url + " failed: " + curl_easy_strerror(rc));
  return reply;
}

StandinReply postToStandin(const std::string& url, const std::vector<std::string>& headers, const std::string& body,
                           bool chunked) {
  return StandinClient().post(url, headers, body, chunked);
}

}  // namespace tolva::test
