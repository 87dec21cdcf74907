// A long window turn, end to end: the real core in the headless test host runs one turn of N
// rounds against the local provider on 127.0.0.1; each round streams about K KiB (a short text and
// one workspace query call whose arguments carry the bulk, in pieces of about 100 bytes, as a
// provider sends them) and runs the call on a real workspace. The same streams, consumed by the bare
// streaming client alone, are the yardstick. Each mode prints its CPU time (this process and its
// children: the test host, the provider's threads) and its peak memory; the turn mode also prints
// the latency from a request's arrival at the provider to the first feed event of its stream at the
// window.
//
//   build/bench/host_turn_rounds_bench turn [rounds=200] [kib=50]
//   build/bench/host_turn_rounds_bench bare [rounds=200] [kib=50]
//   farm-bench -n 3 --timeout 900 -- build/bench/host_turn_rounds_bench turn 200 \
//       --vs 'build/bench/host_turn_rounds_bench bare 200'
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "http/transfer_loop.h"
#include "llm/stream_chat.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "testing/local_llm_provider.h"
#include "testing/temp_dir.h"
#include "testing/test_host_process.h"

#include "host_turn_bench_exchange.h"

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

int run_turn(int rounds, std::size_t bytes) {
  LocalLlmProvider provider;
  std::mutex mutex;
  std::vector<Clock::time_point> arrivals;  // one per chat request
  std::vector<std::size_t> body_bytes;
  provider.set_chooser([&](const ProviderRequest& request) {
    std::lock_guard lock(mutex);
    body_bytes.push_back(request.http.body.size());
    if (std::getenv("BENCH_BODIES") && body_bytes.size() == 3) {
      for (const Json& message : request.body["messages"])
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
  quorvex::testing::TestHostProcess host(options);
  host.call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "bench"}, {"folder", folder}}}});
  host.call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder}}}});

  // The window's side: every event as it arrives, with its arrival time.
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
  auto exit = host.close_and_wait();
  const double cpu = own_and_children_cpu() - cpu_before;
  const double host_cpu = cpu_of(RUSAGE_CHILDREN);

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
              "\"firstFeedMsMedian\":%.2f,\"firstFeedMsMax\":%.2f}\n",
              rounds, bytes / 1024, seal.value("status", std::string("none")).c_str(), arrivals.size(), wall, cpu,
              host_cpu, exit.exit_code, peak_kib(RUSAGE_SELF), peak_kib(RUSAGE_CHILDREN), median(latencies),
              latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end()));
  if (std::getenv("BENCH_BODIES")) {
    for (std::size_t size : body_bytes) std::fprintf(stderr, "%zu ", size);
    std::fprintf(stderr, "\n");
  }
  return seal.value("status", std::string()) == "turn_complete" ? 0 : 1;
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
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
  const std::size_t bytes = (argc > 3 ? std::max(1, std::atoi(argv[3])) : 50) * std::size_t(1024);
  if (mode == "bare") return run_bare(rounds, bytes);
  if (mode == "turn") return run_turn(rounds, bytes);
  std::fprintf(stderr, "usage: host_turn_rounds_bench turn|bare [rounds] [kib]\n");
  return 2;
}
