// A long window turn, end to end: the real core in the headless test host runs one turn of N
// rounds against the local provider on 127.0.0.1; each round streams about K KiB (a short text and
// one workspace query call whose arguments carry the bulk, in pieces of about 100 bytes, as a
// provider sends them) and runs the call on a real workspace. The yardstick is the bare streaming
// client doing the same requests: in a child process of its own it sends the very request bodies
// the turn sent and consumes the same streams from a provider in this process. Each mode prints its
// CPU time and its peak memory; the turn mode also prints the latency from a request's arrival at
// the provider to the first feed event of its stream at the window.
//
//   build/bench/host_turn_rounds_bench turn [rounds=200] [kib=50]
//   build/bench/host_turn_rounds_bench bare [rounds=200] [kib=50]
//   build/bench/host_turn_rounds_bench pairs [rounds=150] [kib=50] [pairs=5]
//   build/bench/host_turn_rounds_bench sizes [kib=50] [passes=3] [rounds ...=25 50 100 150]
//
// `bare` serves the streams in its own process to a client that sends a one-message request.
// BENCH_HOST_PROGRAM names another build's test host to run instead of this build's.
// `pairs` runs, pair by pair, a turn and then the bare client replaying that turn's request bodies,
// and prints the host's CPU time (the test host process, start to exit) against the client's (the
// child's requests and streams alone, its start-up and the reading of the bodies left out), their
// ratio per pair and the ratios' min / median / max, with the bytes the host handed to write calls.
// `sizes` runs such pairs for each number of rounds in turn, and fits the exponent of the host's CPU
// and of its bytes written over the sizes.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench_child_process.h"
#include "http/transfer_loop.h"
#include "llm/stream_chat.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "testing/local_llm_provider.h"
#include "testing/temp_dir.h"
#include "testing/test_host_process.h"

#include "host_turn_bench_exchange.h"
#include "spread.h"

namespace {

using quorvex::Json;
using quorvex::testing::LocalLlmProvider;
using quorvex::testing::ProviderRequest;
using quorvex::testing::ReplyScript;
using Clock = std::chrono::steady_clock;

// Round `index`'s stream: a short text, then one workspace query whose arguments carry `bytes` of
// prose, in pieces; the last stream closes the turn with text.
ReplyScript round_script(int index, int rounds, std::size_t bytes) {
  if (index >= rounds) {
    return ReplyScript().text("The cart total is computed in cart.ts.").finish("stop").done();
  }
  return quorvex::bench::query_round_reply("Checking step " + std::to_string(index + 1) + ".",
                                           "call_q" + std::to_string(index), index + 1, bytes);
}

double cpu_of(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double own_and_children_cpu() {
  rusage self{};
  rusage children{};
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &children);
  auto seconds = [](const rusage& u) {
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  };
  return seconds(self) + seconds(children);
}

long peak_kib(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return usage.ru_maxrss;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// What the kernel counted of a process's input and output (/proc/<pid>/io): the bytes handed to
// write and read calls, and the calls themselves.
struct ProcessIo {
  double written = 0;  // wchar
  double read = 0;     // rchar
  double write_calls = 0;
  double read_calls = 0;
};

ProcessIo io_of(pid_t pid) {
  ProcessIo io;
  std::ifstream in("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  double value = 0;
  while (in >> key >> value) {
    if (key == "wchar:") io.written = value;
    if (key == "rchar:") io.read = value;
    if (key == "syscw:") io.write_calls = value;
    if (key == "syscr:") io.read_calls = value;
  }
  return io;
}

struct TurnRun {
  bool completed = false;
  double host_cpu = 0;              // the test host process, start to exit
  ProcessIo host_io;                // the test host process, start to the seal
  std::vector<std::string> bodies;  // the request bodies as the provider received them
};

TurnRun run_turn(int rounds, std::size_t bytes, bool keep_bodies) {
  TurnRun run;
  LocalLlmProvider provider;
  // The provider keeps and parses no request: the conversation grows by a round's call every request, and
  // holding every body (the bare client's provider holds none) would be the bench's own growing cost.
  provider.set_chat_recording(false);
  std::mutex mutex;
  std::vector<Clock::time_point> arrivals;  // one per chat request
  std::vector<std::size_t> body_bytes;
  provider.set_chooser([&](const ProviderRequest& request) {
    std::lock_guard lock(mutex);
    body_bytes.push_back(request.http.body.size());
    if (keep_bodies) run.bodies.push_back(request.http.body);
    if (std::getenv("BENCH_BODIES") && body_bytes.size() == 3) {
      for (const Json& message : Json::parse(request.http.body)["messages"])
        std::fprintf(stderr, "MSG %s\n", message.dump().substr(0, 400).c_str());
    }
    const int index = static_cast<int>(arrivals.size());
    arrivals.push_back(Clock::now());
    return round_script(index, rounds, bytes);
  });

  quorvex::testing::TempDir workspace;
  std::filesystem::create_directories(workspace.path() / "src");
  // Two files match the query, so each round's query answers with matches rather than seating a file,
  // and the next round's query takes its place in the conversation.
  std::ofstream(workspace.path() / "src" / "cart.ts")
      << "// cart total\nexport function cartTotal(lines) {\n  return lines.reduce((sum, l) => sum + l.price * l.qty, 0);\n}\n";
  std::ofstream(workspace.path() / "src" / "checkout.ts")
      << "// cart total at checkout\nimport { cartTotal } from './cart';\nexport const due = (lines) => cartTotal(lines);\n";
  const std::string folder = std::filesystem::canonical(workspace.path()).string();

  quorvex::testing::TestHostOptions options;
  options.wait = std::chrono::milliseconds(600'000);
  if (const char* program = std::getenv("BENCH_HOST_PROGRAM")) options.program = program;
  quorvex::testing::TestHostProcess host(options);
  host.call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "bench"}, {"folder", folder}}}});
  host.call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder}}}});

  // The window's side: every event as it arrives, with its arrival time.
  const double children_cpu_before = cpu_of(RUSAGE_CHILDREN);
  std::vector<std::pair<Clock::time_point, Json>> seen;
  std::size_t index = host.events().size();
  const double cpu_before = own_and_children_cpu();
  const Clock::time_point started = Clock::now();
  host.call("vantor_host_chat_turn_start",
            quorvex::bench::bench_turn_start_request(
                "bench", "How is the cart total computed? Look around as long as you need.", folder,
                provider.base_url()));
  Json seal;
  for (;;) {
    std::optional<Json> line = host.event_at(index++);
    if (!line) break;
    seen.emplace_back(Clock::now(), *line);
    const Json& payload = (*line)["payload"];
    if ((*line)["event"] == "vantor://host-turn-notify" && payload.value("action", std::string()) == "seal_host_turn") {
      seal = payload["body"];
      break;
    }
  }
  const double wall = std::chrono::duration<double>(Clock::now() - started).count();
  run.host_io = io_of(host.pid());
  auto exit = host.close_and_wait();
  const double cpu = own_and_children_cpu() - cpu_before;
  const double host_cpu = cpu_of(RUSAGE_CHILDREN) - children_cpu_before;

  // Latency: each request's arrival to the first content or tool-call feed event of its stream.
  std::vector<double> latencies;
  std::size_t request = 0;
  bool waiting = false;
  for (const auto& [at, line] : seen) {
    if (line["event"] != "vantor://host-turn-feed") continue;
    const std::string kind = line["payload"]["delta"].value("kind", std::string());
    if (kind == "attempt_start") {
      waiting = true;
      continue;
    }
    if (waiting && (kind == "assistant" || kind == "paint_face" || kind == "reasoning")) {
      waiting = false;
      std::lock_guard lock(mutex);
      if (request < arrivals.size())
        latencies.push_back(std::chrono::duration<double, std::milli>(at - arrivals[request]).count());
      ++request;
    }
  }
  std::printf("{\"mode\":\"turn\",\"rounds\":%d,\"kib\":%zu,\"status\":\"%s\",\"requests\":%zu,\"wallSeconds\":%.2f,"
              "\"cpuSeconds\":%.3f,\"hostCpuSeconds\":%.3f,\"hostExit\":%d,\"peakKiBSelf\":%ld,\"peakKiBChildren\":%ld,"
              "\"firstFeedMsMedian\":%.2f,\"firstFeedMsMax\":%.2f,\"hostWrittenMB\":%.1f,\"hostWriteCalls\":%.0f,"
              "\"hostReadMB\":%.1f,\"hostReadCalls\":%.0f}\n",
              rounds, bytes / 1024, seal.value("status", std::string("none")).c_str(), arrivals.size(), wall, cpu,
              host_cpu, exit.exit_code, peak_kib(RUSAGE_SELF), peak_kib(RUSAGE_CHILDREN), median(latencies),
              latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end()),
              run.host_io.written / 1e6, run.host_io.write_calls, run.host_io.read / 1e6, run.host_io.read_calls);
  std::fflush(stdout);
  if (const char* events_file = std::getenv("BENCH_EVENTS")) {  // every event line the window saw
    std::ofstream out(events_file, std::ios::binary | std::ios::trunc);
    for (const auto& [at, line] : seen) out << line.dump() << '\n';
  }
  if (std::getenv("BENCH_BODIES")) {
    for (std::size_t size : body_bytes) std::fprintf(stderr, "%zu ", size);
    std::fprintf(stderr, "\n");
  }
  run.completed = seal.value("status", std::string()) == "turn_complete";
  run.host_cpu = host_cpu;
  return run;
}

// Child mode: the bare client sends each body of `bodies_file` (one a line) to `chat_url` in turn and
// consumes the streams; one JSON line with the CPU time of the requests alone.
int replay_bodies(const std::string& chat_url, const std::string& bodies_file) {
  std::vector<std::string> bodies;
  {
    std::ifstream in(bodies_file);
    for (std::string line; std::getline(in, line);) bodies.push_back(std::move(line));
  }
  quorvex::runtime::Runtime runtime;
  quorvex::http::TransferLoop loop;
  std::size_t deltas = 0;
  bool ok = true;
  const double cpu_before = quorvex::bench::process_cpu_seconds();
  for (std::string& body : bodies) {
    auto done = std::make_shared<std::promise<bool>>();
    auto future = done->get_future();
    runtime.spawn([&, done, transfers = loop.client()]() -> quorvex::runtime::Task<void> {
      quorvex::llm::StreamChatRequest request;
      request.body = Json::object();
      // Sent from where it lies, as the turn sends its body from its pieces.
      auto text = std::make_shared<const std::string>(std::move(body));
      request.body_pieces.pieces = {std::string_view(*text)};
      request.body_pieces.keep = std::move(text);
      request.api_key = "sk-local-bench";
      request.model = "vendor/bench-model";
      request.endpoint = chat_url;
      request.transfers = transfers;
      request.sink = [&deltas](const quorvex::llm::StreamDelta&) { ++deltas; };
      auto result = co_await quorvex::llm::openrouter_stream_chat(std::move(request));
      done->set_value(result.ok());
    });
    ok = future.get() && ok;
  }
  const double cpu = quorvex::bench::process_cpu_seconds() - cpu_before;
  std::printf("{\"requests\":%zu,\"ok\":%s,\"deltas\":%zu,\"cpuSeconds\":%.3f,\"peakKiB\":%ld}\n", bodies.size(),
              ok ? "true" : "false", deltas, cpu, peak_kib(RUSAGE_SELF));
  return ok ? 0 : 1;
}

// One turn and then the bare client replaying its request bodies.
struct PairRun {
  bool ok = false;
  double host_cpu = 0;
  double client_cpu = 0;
  double client_whole_cpu = 0;
  std::size_t requests = 0;
  ProcessIo host_io;
};

PairRun run_pair(const std::string& self, const std::filesystem::path& scratch, int rounds, std::size_t bytes) {
  PairRun pair;
  TurnRun turn = run_turn(rounds, bytes, true);
  if (!turn.completed) return pair;
  const std::filesystem::path file = scratch / "bodies.jsonl";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const std::string& body : turn.bodies) out << body << '\n';
  }
  LocalLlmProvider provider;
  std::atomic<int> served{0};
  provider.set_chooser([&](const ProviderRequest&) { return round_script(served++, rounds, bytes); });
  const quorvex::bench::ChildRun child = quorvex::bench::run_child({self, "--replay", provider.chat_url(), file.string()});
  const std::size_t line = child.output.rfind('{');
  const Json report = line == std::string::npos ? Json() : Json::parse(child.output.substr(line), nullptr, false);
  if (child.exit_code != 0 || !report.is_object() || !report.value("ok", false)) {
    std::fprintf(stderr, "the bare client failed (exit %d): %s\n", child.exit_code, child.output.c_str());
    return pair;
  }
  pair.ok = true;
  pair.host_cpu = turn.host_cpu;
  pair.client_cpu = report.value("cpuSeconds", 0.0);
  pair.client_whole_cpu = child.whole_cpu_seconds;
  pair.requests = turn.bodies.size();
  pair.host_io = turn.host_io;
  return pair;
}

// Turns and the bare client replaying each turn's requests, pair by pair.
int run_pairs(int rounds, std::size_t bytes, int pairs) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  quorvex::testing::TempDir scratch;
  std::vector<double> ratios;
  for (int index = 0; index < pairs; ++index) {
    const PairRun pair = run_pair(self, scratch.path(), rounds, bytes);
    if (!pair.ok) return 1;
    ratios.push_back(pair.host_cpu / pair.client_cpu);
    std::printf("pair %d: host %.3f s CPU, bare client %.3f s CPU (%zu requests, whole child %.3f s): host/client %.3f;"
                " host wrote %.1f MB in %.0f calls\n",
                index + 1, pair.host_cpu, pair.client_cpu, pair.requests, pair.client_whole_cpu, ratios.back(),
                pair.host_io.written / 1e6, pair.host_io.write_calls);
    std::fflush(stdout);
  }
  const quorvex::bench::Spread spread = quorvex::bench::spread_of(ratios);
  std::printf("host CPU / bare client CPU over %zu pairs: min %.3f / median %.3f / max %.3f (goal <= 2.5): %s\n",
              ratios.size(), spread.min, spread.median, spread.max, spread.median <= 2.5 ? "ok" : "OVER");
  return 0;
}

// The least-squares slope of log y against log x: the exponent of y ~ x^k.
double fitted_exponent(const std::vector<double>& x, const std::vector<double>& y) {
  const std::size_t n = x.size();
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double lx = std::log(x[i]);
    const double ly = std::log(y[i]);
    sx += lx;
    sy += ly;
    sxx += lx * lx;
    sxy += lx * ly;
  }
  const double d = double(n) * sxx - sx * sx;
  return d == 0 ? 0 : (double(n) * sxy - sx * sy) / d;
}

// Turns of each of the sizes, each with its bare replay, the sizes taken in turn `passes` times; the
// medians per size, and the exponents of the host's CPU and bytes written over the sizes.
int run_sizes(std::size_t bytes, int passes, const std::vector<int>& sizes) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  quorvex::testing::TempDir scratch;
  std::vector<std::vector<PairRun>> runs(sizes.size());
  for (int pass = 0; pass < passes; ++pass) {
    for (std::size_t at = 0; at < sizes.size(); ++at) {
      PairRun pair = run_pair(self, scratch.path(), sizes[at], bytes);
      if (!pair.ok) return 1;
      std::printf("pass %d, %d rounds: host %.3f s CPU, bare client %.3f s CPU, host/client %.3f; host wrote %.1f MB"
                  " in %.0f calls, read %.1f MB\n",
                  pass + 1, sizes[at], pair.host_cpu, pair.client_cpu, pair.host_cpu / pair.client_cpu,
                  pair.host_io.written / 1e6, pair.host_io.write_calls, pair.host_io.read / 1e6);
      std::fflush(stdout);
      runs[at].push_back(pair);
    }
  }
  std::vector<double> x, cpu, written;
  std::printf("| rounds | host CPU s (min / median / max) | bare client CPU s (median) | host/client (min / median / max) |"
              " host wrote MB (median) | write calls (median) |\n|---|---|---|---|---|---|\n");
  for (std::size_t at = 0; at < sizes.size(); ++at) {
    std::vector<double> host, client, ratio, out, calls;
    for (const PairRun& pair : runs[at]) {
      host.push_back(pair.host_cpu);
      client.push_back(pair.client_cpu);
      ratio.push_back(pair.host_cpu / pair.client_cpu);
      out.push_back(pair.host_io.written / 1e6);
      calls.push_back(pair.host_io.write_calls);
    }
    const auto h = quorvex::bench::spread_of(host);
    const auto r = quorvex::bench::spread_of(ratio);
    std::printf("| %d | %.3f / %.3f / %.3f | %.3f | %.2f / %.2f / %.2f | %.1f | %.0f |\n", sizes[at], h.min, h.median,
                h.max, quorvex::bench::spread_of(client).median, r.min, r.median, r.max,
                quorvex::bench::spread_of(out).median, quorvex::bench::spread_of(calls).median);
    x.push_back(sizes[at]);
    cpu.push_back(h.median);
    written.push_back(quorvex::bench::spread_of(out).median);
  }
  std::printf("fitted exponent over the sizes: host CPU %.2f, host bytes written %.2f (linear: 1)\n",
              fitted_exponent(x, cpu), fitted_exponent(x, written));
  return 0;
}

int run_bare(int rounds, std::size_t bytes) {
  LocalLlmProvider provider;
  std::atomic<int> served{0};
  std::mutex mutex;
  Clock::time_point arrival;
  provider.set_chooser([&](const ProviderRequest&) {
    {
      std::lock_guard lock(mutex);
      arrival = Clock::now();
    }
    return round_script(served++, rounds, bytes);
  });
  std::vector<double> latencies;
  quorvex::runtime::Runtime runtime;
  quorvex::http::TransferLoop loop;
  const double cpu_before = own_and_children_cpu();
  const Clock::time_point started = Clock::now();
  std::size_t deltas = 0;
  bool ok = true;
  for (int round = 0; round <= rounds; ++round) {
    auto done = std::make_shared<std::promise<bool>>();
    auto future = done->get_future();
    runtime.spawn([&, done, url = provider.chat_url(), transfers = loop.client()]() -> quorvex::runtime::Task<void> {
      quorvex::llm::StreamChatRequest request;
      request.body = Json{{"model", "vendor/bench-model"},
                          {"stream", true},
                          {"messages", Json::array({Json{{"role", "user"}, {"content", "benchmark"}}})}};
      request.api_key = "sk-local-bench";
      request.model = "vendor/bench-model";
      request.endpoint = url;
      request.transfers = transfers;
      auto first = std::make_shared<bool>(true);
      request.sink = [&deltas, &latencies, &mutex, &arrival, first](const quorvex::llm::StreamDelta&) {
        ++deltas;
        if (!*first) return;
        *first = false;
        std::lock_guard lock(mutex);
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - arrival).count());
      };
      auto result = co_await quorvex::llm::openrouter_stream_chat(std::move(request));
      done->set_value(result.ok());
    });
    ok = future.get() && ok;
  }
  const double wall = std::chrono::duration<double>(Clock::now() - started).count();
  const double cpu = own_and_children_cpu() - cpu_before;
  std::printf("{\"mode\":\"bare\",\"rounds\":%d,\"kib\":%zu,\"ok\":%s,\"deltas\":%zu,\"wallSeconds\":%.2f,"
              "\"cpuSeconds\":%.3f,\"peakKiBSelf\":%ld,\"firstDeltaMsMedian\":%.2f}\n",
              rounds, bytes / 1024, ok ? "true" : "false", deltas, wall, cpu, peak_kib(RUSAGE_SELF), median(latencies));
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "turn";
  if (mode == "--replay" && argc >= 4) return replay_bodies(argv[2], argv[3]);
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : mode == "pairs" ? 150 : 200;
  const std::size_t bytes = (argc > 3 ? std::max(1, std::atoi(argv[3])) : 50) * std::size_t(1024);
  if (mode == "bare") return run_bare(rounds, bytes);
  if (mode == "turn") return run_turn(rounds, bytes, false).completed ? 0 : 1;
  if (mode == "pairs") return run_pairs(rounds, bytes, argc > 4 ? std::max(1, std::atoi(argv[4])) : 5);
  if (mode == "sizes") {  // sizes [kib=50] [passes=3] [rounds ...=25 50 100 150]
    const std::size_t kib = (argc > 2 ? std::max(1, std::atoi(argv[2])) : 50) * std::size_t(1024);
    const int passes = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    std::vector<int> sizes;
    for (int at = 4; at < argc; ++at) sizes.push_back(std::max(1, std::atoi(argv[at])));
    if (sizes.empty()) sizes = {25, 50, 100, 150};
    return run_sizes(kib, passes, sizes);
  }
  std::fprintf(stderr, "usage: host_turn_rounds_bench turn|bare|pairs [rounds] [kib] [pairs]\n"
                       "       host_turn_rounds_bench sizes [kib] [passes] [rounds ...]\n");
  return 2;
}
