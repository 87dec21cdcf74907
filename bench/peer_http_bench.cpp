// The peer server under its most frequent call, `GET /v1/ready` with the bearer token, over
// keep-alive connections: the real application (the test host, whose peer server is wired as the
// window's) beside two references on the same machine, a minimal C server on epoll with as many
// threads as the peer server has (peer_http_reference.c; the peer threads are counted in /proc) and
// Python's asyncio (peer_http_reference.py), both answering the same JSON. The load comes from this
// process: up to kMaxLoadThreads threads, each driving its share of the connections on epoll (send a
// request, read the whole answer, again); the load's own CPU share is printed beside each run, so a
// load that is itself the limit shows. Each round runs every connection count
// against every server in turn (the order turns round by round); a run measures the answers a second
// and the server process's CPU time (every thread's, from /proc) and context switches per answer.
// Given another build's test host program, it runs that too, as "other", in the same rounds, so two
// builds are compared under the same load.
//
//   build/bench/peer_http_bench [rounds=5] [seconds=2] [connections=1,10,100] [other test host]

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <ios>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "spread.h"
#include "testing/peer_client.h"
#include "testing/test_host_process.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using quorvex::bench::Spread;
using quorvex::bench::spread_of;

constexpr std::chrono::milliseconds kWarmUp{300};
// Enough that at 100 connections the load is not the limit of a server on four threads.
constexpr std::size_t kMaxLoadThreads = 10;

// ---- the server processes ------------------------------------------------------------------------

struct ServerUnderLoad {
  std::string name;
  pid_t pid = -1;
  int port = 0;
  std::string token;
};

// A reference server started with `arguments`; it prints its port as its first line.
class ReferenceServer {
 public:
  ReferenceServer(std::string name, const std::vector<std::string>& arguments) {
    server_.name = std::move(name);
    int ends[2];
    if (pipe(ends) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&server_.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (spawned != 0) {
      server_.pid = -1;
      close(ends[0]);
      return;
    }
    std::string line;
    char c = 0;
    while (read(ends[0], &c, 1) == 1 && c != '\n') line += c;
    close(ends[0]);
    server_.port = std::atoi(line.c_str());
  }
  ~ReferenceServer() {
    if (server_.pid <= 0) return;
    kill(server_.pid, SIGTERM);
    int status = 0;
    waitpid(server_.pid, &status, 0);
  }
  ReferenceServer(const ReferenceServer&) = delete;
  ReferenceServer& operator=(const ReferenceServer&) = delete;

  ServerUnderLoad& server() { return server_; }
  bool ok() const { return server_.pid > 0 && server_.port > 0; }

 private:
  ServerUnderLoad server_;
};

// What the server process has used so far over all its threads: CPU nanoseconds (schedstat) and
// context switches (voluntary and not).
struct ProcessUse {
  double cpu_ns = 0;
  double switches = 0;
};

ProcessUse process_use(pid_t pid) {
  ProcessUse use;
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : fs::directory_iterator(tasks, error)) {
    try {
      std::ifstream schedstat(task.path() / "schedstat");
      double on_cpu = 0;
      if (schedstat >> on_cpu) use.cpu_ns += on_cpu;
      std::ifstream status(task.path() / "status");
      for (std::string line; std::getline(status, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
          use.switches += std::atof(line.substr(line.find(':') + 1).c_str());
        }
      }
    } catch (const std::ios_base::failure&) {
      // the thread ended meanwhile
    }
  }
  return use;
}

// The threads of process `pid` whose name starts with `prefix`.
std::size_t threads_named(pid_t pid, const std::string& prefix) {
  std::size_t count = 0;
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name.rfind(prefix, 0) == 0) ++count;
  }
  return count;
}

// CPU seconds this process has used so far (user and system, all threads).
double own_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::string load_average() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// ---- the load ------------------------------------------------------------------------------------

// One keep-alive connection that asks again as soon as its answer is whole.
struct LoadConnection {
  int fd = -1;
  std::string got;
};

int connect_to(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

// The length of the whole answer at the start of `got`, once its head is in; 0 before.
std::size_t answer_length(const std::string& got, bool& refused) {
  const auto blank = got.find("\r\n\r\n");
  if (blank == std::string::npos) return 0;
  refused = got.compare(0, 12, "HTTP/1.1 200") != 0;
  std::size_t length = 0;
  const auto field = got.find("Content-Length: ");
  if (field != std::string::npos && field < blank) length = std::strtoul(got.c_str() + field + 16, nullptr, 10);
  return blank + 4 + length;
}

// The threads driving `connections` connections to one server until stopped; `answers` counts.
class Load {
 public:
  Load(const ServerUnderLoad& server, std::size_t connections) {
    request_ = "GET /v1/ready HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port) +
               "\r\nAuthorization: Bearer " + server.token + "\r\n\r\n";
    const std::size_t threads = std::min(connections, kMaxLoadThreads);
    for (std::size_t t = 0; t < threads; ++t) {
      const std::size_t share = connections / threads + (t < connections % threads ? 1 : 0);
      threads_.emplace_back([this, port = server.port, share] { drive(port, share); });
    }
  }
  ~Load() {
    stop_ = true;
    for (auto& thread : threads_) thread.join();
  }

  long answers() const { return answers_.load(); }
  std::size_t threads() const { return std::max<std::size_t>(1, threads_.size()); }
  long refusals() const { return refusals_.load(); }

 private:
  void drive(int port, std::size_t share) {
    const int epoll_fd = epoll_create1(0);
    std::vector<LoadConnection> connections(share);
    for (auto& connection : connections) {
      connection.fd = connect_to(port);
      if (connection.fd < 0) {
        ++refusals_;
        continue;
      }
      epoll_event watch{};
      watch.events = EPOLLIN;
      watch.data.ptr = &connection;
      epoll_ctl(epoll_fd, EPOLL_CTL_ADD, connection.fd, &watch);
      (void)!write(connection.fd, request_.data(), request_.size());
    }
    epoll_event events[128];
    char buffer[16384];
    while (!stop_) {
      const int count = epoll_wait(epoll_fd, events, 128, 100);
      for (int i = 0; i < count; ++i) {
        auto* connection = static_cast<LoadConnection*>(events[i].data.ptr);
        const ssize_t got = read(connection->fd, buffer, sizeof buffer);
        if (got <= 0) {
          if (got < 0 && errno == EAGAIN) continue;
          ++refusals_;
          epoll_ctl(epoll_fd, EPOLL_CTL_DEL, connection->fd, nullptr);
          continue;
        }
        connection->got.append(buffer, static_cast<std::size_t>(got));
        bool refused = false;
        const std::size_t whole = answer_length(connection->got, refused);
        if (whole == 0 || connection->got.size() < whole) continue;
        connection->got.erase(0, whole);
        if (refused) ++refusals_;
        answers_.fetch_add(1, std::memory_order_relaxed);
        (void)!write(connection->fd, request_.data(), request_.size());
      }
    }
    for (auto& connection : connections) {
      if (connection.fd >= 0) close(connection.fd);
    }
    close(epoll_fd);
  }

  std::string request_;
  std::atomic<bool> stop_{false};
  std::atomic<long> answers_{0};
  std::atomic<long> refusals_{0};
  std::vector<std::thread> threads_;
};

struct RunFigures {
  double rate = 0;             // answers a second
  double cpu_us = 0;           // server CPU a request
  double switches = 0;         // server context switches a request
  double load_share = 0;       // the load's CPU over its threads' wall time: near 1, the load is the limit
  long refusals = 0;
};

RunFigures run(const ServerUnderLoad& server, std::size_t connections, double seconds) {
  Load load(server, connections);
  std::this_thread::sleep_for(kWarmUp);
  const long answers_before = load.answers();
  const ProcessUse use_before = process_use(server.pid);
  const double own_before = own_cpu_seconds();
  const auto started = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const long answers = load.answers() - answers_before;
  const ProcessUse use_after = process_use(server.pid);
  const double own_after = own_cpu_seconds();
  const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
  RunFigures figures;
  figures.rate = static_cast<double>(answers) / elapsed;
  figures.load_share = (own_after - own_before) / elapsed / static_cast<double>(load.threads());
  if (answers > 0) {
    figures.cpu_us = (use_after.cpu_ns - use_before.cpu_ns) / 1000.0 / static_cast<double>(answers);
    figures.switches = (use_after.switches - use_before.switches) / static_cast<double>(answers);
  }
  figures.refusals = load.refusals();
  return figures;
}

std::vector<std::size_t> connection_counts(const char* text) {
  std::vector<std::size_t> counts;
  std::stringstream list(text);
  for (std::string item; std::getline(list, item, ',');) {
    if (std::atol(item.c_str()) > 0) counts.push_back(static_cast<std::size_t>(std::atol(item.c_str())));
  }
  return counts;
}

std::string spread_text(const Spread& spread, const char* format) {
  char text[160];
  const std::string pattern = std::string(format) + " / " + format + " / " + format;
  std::snprintf(text, sizeof text, pattern.c_str(), spread.min, spread.median, spread.max);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const double seconds = argc > 2 ? std::max(0.2, std::atof(argv[2])) : 2.0;
  const std::vector<std::size_t> counts = connection_counts(argc > 3 ? argv[3] : "1,10,100");
  signal(SIGPIPE, SIG_IGN);

  // Ours: the application as it runs, its peer server found through its session file.
  quorvex::testing::TestHostProcess host;
  const auto session = quorvex::testing::wait_for_peer_session(host, host.app_paths().config);
  if (!session) {
    std::fprintf(stderr, "the host's peer server did not start\n");
    return 1;
  }
  ServerUnderLoad ours{"ours", host.pid(), session->port, session->token};
  // Another build's host, when named.
  std::optional<quorvex::testing::TestHostProcess> other_host;
  std::optional<ServerUnderLoad> other;
  if (argc > 4) {
    quorvex::testing::TestHostOptions options;
    options.program = argv[4];
    other_host.emplace(std::move(options));
    const auto other_session = quorvex::testing::wait_for_peer_session(*other_host, other_host->app_paths().config);
    if (!other_session) {
      std::fprintf(stderr, "the other host's peer server did not start\n");
      return 1;
    }
    other = ServerUnderLoad{"other", other_host->pid(), other_session->port, other_session->token};
  }
  // The references answer what ours answers.
  const auto answer = quorvex::testing::peer_request("GET", session->base_url + "/v1/ready", "Bearer " + session->token);
  const std::string body = answer.body;
  if (answer.status != 200) {
    std::fprintf(stderr, "the host's /v1/ready answered %d: %s\n", answer.status, answer.body.c_str());
    return 1;
  }
  const std::string token = "bench-token-0123456789";
  const fs::path own_folder = fs::read_symlink("/proc/self/exe").parent_path();
  const std::size_t peer_threads = std::max<std::size_t>(1, threads_named(host.pid(), "vantor-peer"));
  ReferenceServer c_server("C epoll", {(own_folder / "peer_http_reference").string(), token, body,
                                       std::to_string(peer_threads)});
  ReferenceServer python_server("asyncio", {"python3", (fs::path(QUORVEX_SOURCE_DIR) / "bench" / "peer_http_reference.py").string(), token, body});
  if (!c_server.ok() || !python_server.ok()) {
    std::fprintf(stderr, "a reference server did not start\n");
    return 1;
  }
  c_server.server().token = token;
  python_server.server().token = token;
  std::vector<const ServerUnderLoad*> servers{&ours, &c_server.server(), &python_server.server()};
  if (other) servers.push_back(&*other);

  std::printf("answer: %s\n", body.c_str());
  std::printf("peer server threads: %zu (the C server runs as many); load threads: up to %zu\n", peer_threads,
              kMaxLoadThreads);
  std::printf("%d rounds of %.1f s runs; load average at the start %s\n", rounds, seconds, load_average().c_str());
  // figures[count][server] over the rounds
  std::vector<std::vector<std::vector<RunFigures>>> figures(counts.size(),
                                                            std::vector<std::vector<RunFigures>>(servers.size()));
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < counts.size(); ++k) {
      for (std::size_t turn = 0; turn < servers.size(); ++turn) {
        const std::size_t s = (turn + static_cast<std::size_t>(round)) % servers.size();
        const RunFigures one = run(*servers[s], counts[k], seconds);
        figures[k][s].push_back(one);
        std::printf("round %d, %3zu connections, %-8s %9.0f answers/s, %7.1f us CPU and %5.2f switches an answer, "
                    "load threads %.2f busy%s\n",
                    round + 1, counts[k], servers[s]->name.c_str(), one.rate, one.cpu_us, one.switches, one.load_share,
                    one.refusals > 0 ? " (REFUSALS)" : "");
        std::fflush(stdout);
      }
    }
  }
  std::printf("load average at the end %s\n\n", load_average().c_str());

  std::printf("| connections | server | answers/s min / median / max | CPU us an answer min / median / max | "
              "switches an answer (median) |\n|---|---|---|---|---|\n");
  for (std::size_t k = 0; k < counts.size(); ++k) {
    for (std::size_t s = 0; s < servers.size(); ++s) {
      std::vector<double> rates, cpu, switches;
      for (const RunFigures& one : figures[k][s]) {
        rates.push_back(one.rate);
        cpu.push_back(one.cpu_us);
        switches.push_back(one.switches);
      }
      std::printf("| %zu | %s | %s | %s | %.2f |\n", counts[k], servers[s]->name.c_str(),
                  spread_text(spread_of(rates), "%.0f").c_str(), spread_text(spread_of(cpu), "%.1f").c_str(),
                  spread_of(switches).median);
    }
  }
  // Each ratio of two servers' rates round by round, so both saw the same stretch of load.
  const auto ratio_text = [&](std::size_t k, std::size_t a, std::size_t b) {
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
      ratios.push_back(figures[k][a][round].rate / std::max(1.0, figures[k][b][round].rate));
    }
    return spread_text(spread_of(ratios), "%.3f");
  };
  std::printf("\n| connections | ours / C epoll, min / median / max | ours / asyncio, min / median / max |%s\n|---|---|---|%s\n",
              other ? " other / C epoll | ours / other |" : "", other ? "---|---|" : "");
  for (std::size_t k = 0; k < counts.size(); ++k) {
    std::printf("| %zu | %s | %s |", counts[k], ratio_text(k, 0, 1).c_str(), ratio_text(k, 0, 2).c_str());
    if (other) std::printf(" %s | %s |", ratio_text(k, 3, 1).c_str(), ratio_text(k, 0, 3).c_str());
    std::printf("\n");
  }
  return 0;
}
