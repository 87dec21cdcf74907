// The Roduzazed orchestrator's own cost: a scripted job of N coding rounds in the real core (the
// headless test host) against the local provider on 127.0.0.1, beside the same coding streams
// consumed by N bare host turns (the turns the job drives, started by the window instead, on the
// folder indexed as the window indexes a folder it opens and as the job indexes its own). Each job
// round is one driver wake (a hand-off, a short streamed tool call) and one coding turn (a streamed
// reply of K KiB in pieces of about 100 bytes); a last wake closes the job. Each mode prints the host
// process's CPU time, its peak memory and its most threads; `pairs` runs the two modes in child
// processes, alternated (job, bare, job, bare, ...), and prints the ratios, and then the job at N/10
// rounds against N rounds for the linearity.
//
//   build/bench/orchestrator_overhead_bench job [rounds=50] [kib=8]
//   build/bench/orchestrator_overhead_bench bare [rounds=50] [kib=8]
//   build/bench/orchestrator_overhead_bench pairs [pairs=3] [rounds=50] [kib=8]
//
// BENCH_HOST_PROGRAM names another build's test host to run instead of this build's.
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_child_process.h"
#include "paths/brain_paths.h"
#include "spread.h"
#include "support/json.h"
#include "testing/local_llm_provider.h"
#include "testing/roduzazed_job_fixture.h"
#include "testing/temp_dir.h"
#include "testing/test_host_process.h"
#include "workspace/index_build.h"

namespace {

using quorvex::Json;
using quorvex::testing::CallRole;
using quorvex::testing::LocalLlmProvider;
using quorvex::testing::ProviderRequest;
using quorvex::testing::ReplyScript;
using Clock = std::chrono::steady_clock;

constexpr const char* kFinishedEvent = "vantor://roduzazed-finished";
constexpr const char* kNotifyEvent = "vantor://host-turn-notify";

// The coding agent's reply of one round: a streamed text of `bytes`, in pieces of about 100 bytes.
ReplyScript coding_reply(int round, std::size_t bytes) {
  std::string prose = "Step " + std::to_string(round) + " is done: ";
  while (prose.size() < bytes) prose += "the cart module now sums each line price times its quantity; ";
  prose.resize(bytes);
  ReplyScript script;
  for (std::size_t at = 0; at < prose.size(); at += 100) script.text(prose.substr(at, 100));
  return script.finish("stop")
      .usage({{"prompt_tokens", 1000}, {"completion_tokens", 200}, {"total_tokens", 1200}})
      .done();
}

// What the driver hands over in round `round` (short, as a driver's instructions are).
std::string instructions(int round) { return "Step " + std::to_string(round) + ": tidy the cart module."; }

// The number at the end of "Step N" in the request's last user-side text, for the coding reply.
int round_of(const ProviderRequest& request) {
  const std::string dump = request.body["messages"].dump();
  const std::size_t at = dump.rfind("Step ");
  return at == std::string::npos ? 0 : std::atoi(dump.c_str() + at + 5);
}

struct HostFigures {
  double host_cpu = 0;    // the host process, start-up included
  long host_peak_kib = 0;  // its peak resident memory
  int host_threads = 0;    // the most threads it had at once
  double wall = 0;
  bool ok = false;
  int requests[3] = {0, 0, 0};  // driver, coding and side requests the provider answered
};

// Counts the provider's requests by role.
struct RoleCounts {
  std::atomic<int> counts[3] = {0, 0, 0};
  void add(CallRole role) { ++counts[static_cast<int>(role)]; }
  void into(HostFigures& figures) const {
    for (int i = 0; i < 3; ++i) figures.requests[i] = counts[i];
  }
};

// Samples the host's thread count until stopped.
class ThreadSampler {
 public:
  explicit ThreadSampler(pid_t pid) : pid_(pid), thread_([this] { run(); }) {}
  ~ThreadSampler() {
    stop_ = true;
    thread_.join();
  }
  int most() const { return most_; }

 private:
  void run() {
    while (!stop_) {
      std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
      for (std::string line; std::getline(status, line);) {
        if (line.rfind("Threads:", 0) == 0) {
          const int threads = std::atoi(line.c_str() + 8);
          if (threads > most_) most_ = threads;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  pid_t pid_;
  std::atomic<bool> stop_{false};
  std::atomic<int> most_{0};
  std::thread thread_;
};

quorvex::testing::TestHostOptions host_options(const std::function<bool(const Json&)>& keep) {
  quorvex::testing::TestHostOptions options;
  options.wait = std::chrono::milliseconds(600'000);
  options.keep_event = keep;
  if (const char* program = std::getenv("BENCH_HOST_PROGRAM")) options.program = program;
  return options;
}

std::string make_project(const quorvex::testing::TempDir& workspace) {
  std::filesystem::create_directories(workspace.path() / "src");
  std::ofstream(workspace.path() / "src" / "cart.ts")
      << "export function cartTotal(lines) {\n  return lines.reduce((sum, l) => sum + l.price * l.qty, 0);\n}\n";
  return std::filesystem::canonical(workspace.path()).string();
}

void make_ready(quorvex::testing::TestHostProcess& host, const std::string& folder) {
  const Json ready{{"request", {{"ready", true}, {"workspaceRoot", folder}}}};
  host.call("vantor_host_turn_ready", ready);
  host.call("vantor_roduzazed_coding_ready", ready);
}

HostFigures finish(quorvex::testing::TestHostProcess& host, Clock::time_point started, bool ok, int threads) {
  HostFigures figures;
  figures.wall = std::chrono::duration<double>(Clock::now() - started).count();
  host.close_and_wait();
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  figures.host_cpu = quorvex::bench::cpu_seconds(children);
  figures.host_peak_kib = children.ru_maxrss;
  figures.host_threads = threads;
  figures.ok = ok;
  return figures;
}

HostFigures run_job(int rounds, std::size_t bytes) {
  LocalLlmProvider provider;
  std::atomic<int> wakes{0};
  RoleCounts roles;
  provider.set_chooser([&](const ProviderRequest& request) {
    const CallRole role = quorvex::testing::call_role(request);
    roles.add(role);
    switch (role) {
      case CallRole::driver: {
        const int wake = ++wakes;
        return wake <= rounds ? quorvex::testing::hand_off_reply({"src/cart.ts"}, {}, instructions(wake))
                              : quorvex::testing::delivered_reply("The cart module is tidy.");
      }
      case CallRole::coding:
        return coding_reply(round_of(request), bytes);
      case CallRole::side:
        break;
    }
    // The preparation passes and side calls: an empty record, as their forced function's call.
    return quorvex::testing::side_reply(request, Json::object());
  });
  quorvex::testing::TempDir workspace;
  const std::string folder = make_project(workspace);
  quorvex::testing::TestHostProcess host(
      host_options([](const Json& line) { return line["event"] == kFinishedEvent; }));
  make_ready(host, folder);
  const Clock::time_point started = Clock::now();
  int threads = 0;
  bool ok = false;
  {
    ThreadSampler sampler(host.pid());
    auto answer = host.call("vantor_roduzazed_start",
                            Json{{"request",
                                  {{"projectFolder", folder},
                                   {"outcomeIntent", "Tidy the cart module."},
                                   {"apiKey", "sk-local-bench"},
                                   {"model", "vendor/bench-driver"},
                                   {"provider", "openai_compatible"},
                                   {"endpoint", provider.base_url()}}}});
    if (answer && (*answer)["ok"] == true) {
      if (std::optional<Json> finished = host.next_event(kFinishedEvent)) {
        ok = (*finished)["payload"].value("status", std::string()) == "done";
        if (!ok) std::fprintf(stderr, "%s\n", (*finished)["payload"].dump().substr(0, 600).c_str());
      }
    } else {
      std::fprintf(stderr, "start refused: %s\n", answer ? answer->dump().c_str() : "no answer");
    }
    threads = sampler.most();
  }
  HostFigures figures = finish(host, started, ok, threads);
  provider.stop();
  roles.into(figures);
  return figures;
}

HostFigures run_bare(int rounds, std::size_t bytes) {
  LocalLlmProvider provider;
  RoleCounts roles;
  provider.set_chooser([&](const ProviderRequest& request) {
    roles.add(quorvex::testing::call_role(request));
    if (quorvex::testing::call_role(request) == CallRole::coding) return coding_reply(round_of(request), bytes);
    return quorvex::testing::text_reply("{}");
  });
  quorvex::testing::TempDir workspace;
  const std::string folder = make_project(workspace);
  quorvex::testing::TestHostProcess host(host_options([](const Json& line) {
    return line["event"] == kNotifyEvent && line["payload"].value("action", std::string()) == "seal_host_turn";
  }));
  host.call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "bench-coding"}, {"folder", folder}}}});
  make_ready(host, folder);
  // The window indexes a folder it opens, and the job indexes its folder in its preparation: without
  // the index the bare turns' workspace maps would rank no files, work the job's coding turns do.
  // Built here, into the store the turns' maps read, before the clock starts (the job's own index is
  // counted in its CPU time, so the bare figures are if anything a little low).
  auto brain = quorvex::paths::workspace_brain_dir(host.app_paths(), folder);
  const quorvex::Status indexed =
      brain.ok() ? quorvex::workspace::ensure_workspace_index(folder,
                                                              *brain / std::string(quorvex::paths::kIndexStoreFileName))
                 : quorvex::Status(quorvex::Err(brain.error()));
  if (!indexed.ok()) {
    std::fprintf(stderr, "index failed: %s\n", indexed.error().c_str());
    std::exit(1);
  }
  const Clock::time_point started = Clock::now();
  int threads = 0;
  bool ok = true;
  {
    ThreadSampler sampler(host.pid());
    for (int round = 1; round <= rounds && ok; ++round) {
      Json request{{"request",
                    {{"threadId", "bench-coding"},
                     {"text", instructions(round)},
                     {"workspaceRoot", folder},
                     {"mode", "Roduzazed"},
                     {"llm",
                      {{"provider", "openai_compatible"},
                       {"model", "vendor/bench-coder"},
                       {"apiKey", "sk-local-bench"},
                       {"endpoint", provider.base_url()}}}}}};
      auto answer = host.call("vantor_host_chat_turn_start", request);
      ok = answer && (*answer)["ok"] == true;
      std::optional<Json> seal = ok ? host.next_event(kNotifyEvent) : std::nullopt;
      ok = ok && seal && (*seal)["payload"]["body"].value("status", std::string()) == "turn_complete";
    }
    threads = sampler.most();
  }
  HostFigures figures = finish(host, started, ok, threads);
  provider.stop();
  roles.into(figures);
  return figures;
}

void print(const char* mode, int rounds, std::size_t bytes, const HostFigures& figures) {
  std::printf("{\"mode\":\"%s\",\"rounds\":%d,\"kib\":%zu,\"ok\":%s,\"hostCpuSeconds\":%.3f,\"wallSeconds\":%.2f,"
              "\"hostPeakKiB\":%ld,\"hostThreadsMost\":%d,\"driverRequests\":%d,\"codingRequests\":%d,\"sideRequests\":%d}\n",
              mode, rounds, bytes / 1024, figures.ok ? "true" : "false", figures.host_cpu, figures.wall,
              figures.host_peak_kib, figures.host_threads, figures.requests[0], figures.requests[1],
              figures.requests[2]);
  std::fflush(stdout);
}

std::optional<Json> child_figures(const std::string& self, const std::string& mode, int rounds, std::size_t kib) {
  const auto run = quorvex::bench::run_child({self, mode, std::to_string(rounds), std::to_string(kib)});
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    Json value = Json::parse(line, nullptr, false);
    if (value.is_object() && value.contains("hostCpuSeconds")) {
      std::printf("  %s\n", line.c_str());
      return value;
    }
  }
  std::fprintf(stderr, "%s %d gave no figures (exit %d)\n", mode.c_str(), rounds, run.exit_code);
  return std::nullopt;
}

std::string load() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

int run_pairs(const std::string& self, int pairs, int rounds, std::size_t kib) {
  std::printf("load before: %s\n", load().c_str());
  std::vector<double> overhead;
  std::vector<double> linearity;
  const int small = rounds / 10 > 0 ? rounds / 10 : 1;
  for (int pair = 0; pair < pairs; ++pair) {
    auto job = child_figures(self, "job", rounds, kib);
    auto bare = child_figures(self, "bare", rounds, kib);
    if (job && bare && (*bare)["hostCpuSeconds"].get<double>() > 0)
      overhead.push_back((*job)["hostCpuSeconds"].get<double>() / (*bare)["hostCpuSeconds"].get<double>());
    auto short_job = child_figures(self, "job", small, kib);
    if (job && short_job && (*short_job)["hostCpuSeconds"].get<double>() > 0)
      linearity.push_back((*job)["hostCpuSeconds"].get<double>() / (*short_job)["hostCpuSeconds"].get<double>());
  }
  const auto o = quorvex::bench::spread_of(overhead);
  const auto l = quorvex::bench::spread_of(linearity);
  std::printf("job / bare host CPU, %d rounds: min %.2f median %.2f max %.2f (goal <= 1.2): %s\n", rounds, o.min,
              o.median, o.max, overhead.empty() ? "no figures" : o.median <= 1.2 ? "ok" : "OVER");
  std::printf("job %d rounds / job %d rounds host CPU: min %.2f median %.2f max %.2f (goal <= 12): %s\n", rounds, small,
              l.min, l.median, l.max, linearity.empty() ? "no figures" : l.median <= 12 ? "ok" : "OVER");
  std::printf("load after: %s\n", load().c_str());
  return overhead.empty() || linearity.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "pairs";
  if (mode == "pairs") {
    const int pairs = argc > 2 ? std::atoi(argv[2]) : 3;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 50;
    const std::size_t kib = argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 8;
    return run_pairs(argv[0], pairs, rounds, kib);
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 50;
  const std::size_t bytes = (argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 8) * 1024;
  if (mode == "job") {
    const HostFigures figures = run_job(rounds, bytes);
    print("job", rounds, bytes, figures);
    return figures.ok ? 0 : 1;
  }
  if (mode == "bare") {
    const HostFigures figures = run_bare(rounds, bytes);
    print("bare", rounds, bytes, figures);
    return figures.ok ? 0 : 1;
  }
  std::fprintf(stderr, "usage: %s job|bare [rounds] [kib] | pairs [pairs] [rounds] [kib]\n", argv[0]);
  return 2;
}
