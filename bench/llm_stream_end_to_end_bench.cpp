// End to end: one long generated stream served over loopback by the local
// test provider, consumed by our streaming client and by the official
// `openai` npm client, each in a child process of its own, in the same run.
// Each consumer reports the CPU time (user + system, all threads) it spent
// consuming the stream, start-up excluded; the parent also records each
// child's whole rusage.
//
//   (cd bench/node && npm ci)
//   build/bench/llm_stream_end_to_end_bench [megabytes=24] [runs=3] [write_bytes=0] [shape=plain] [pairs=1]
//
// The shape (plain, markup or stray; see llm_stream_fixture.h) puts
// tool-transport markup into the content. With several pairs the two
// consumers run in turn (ours, openai, ours, openai, ...), each child taking
// the best of its runs, and the ratios of the pairs are printed as min /
// median / max.
//
// write_bytes 0 sends each event as an HTTP chunk of its own, as a provider
// flushes them; a larger value groups events into writes of about that size
// (what a consumer sees when it falls behind), which leaves less per-read work.
//
// The provider lives in the test helper library, so this bench needs
// quorvex_testing linked; without it, it prints how to get it and stops.


#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "llm/stream_chat.h"
#include "bench_child_process.h"
#include "llm_bench_exchange.h"
#include "llm_stream_fixture.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"

#include "testing/local_llm_provider.h"
#include "spread.h"

namespace {

using Json = nlohmann::json;
using namespace quorvex::bench;

// Child mode: our client consumes the stream `runs` times; one JSON line out.
int consume_with_our_client(const std::string& chat_url, int runs) {
  quorvex::runtime::Runtime runtime;
  quorvex::http::TransferLoop loop;
  Json report{{"cpuSeconds", Json::array()}};
  for (int run = 0; run < runs; ++run) {
    auto deltas = std::make_shared<std::size_t>(0);
    auto done = std::make_shared<std::promise<quorvex::Result<quorvex::llm::StreamedCompletion>>>();
    auto future = done->get_future();
    const double before = process_cpu_seconds();
    runtime.spawn([chat_url, deltas, done, transfers = loop.client()]() -> quorvex::runtime::Task<void> {
      auto request = bench_stream_request(chat_url, [deltas](const quorvex::llm::StreamDelta&) { ++*deltas; });
      request.transfers = transfers;
      auto result = co_await quorvex::llm::openrouter_stream_chat(std::move(request));
      done->set_value(std::move(result));
    });
    auto result = future.get();
    report["cpuSeconds"].push_back(process_cpu_seconds() - before);
    if (!result) {
      std::fprintf(stderr, "our client failed: %s\n", result.error().c_str());
      return 1;
    }
    report["deltas"] = *deltas;
    report["contentBytes"] = result->content.size();
    report["toolCalls"] = result->tool_calls.size();
    report["finishReason"] = result->finish_reason;
  }
  std::printf("%s\n", report.dump().c_str());
  return 0;
}

struct ConsumerFigures {
  double best_cpu = 0;  // the least CPU time of one consumption
  double whole_cpu = 0;
  Json report;
};

std::optional<ConsumerFigures> figures_of(const char* who, const ChildRun& run) {
  const auto line_start = run.output.rfind('{');
  if (run.exit_code != 0 || line_start == std::string::npos) {
    std::fprintf(stderr, "%s failed (exit %d): %s\n", who, run.exit_code, run.output.c_str());
    return std::nullopt;
  }
  ConsumerFigures figures;
  figures.report = Json::parse(run.output.substr(line_start), nullptr, false);
  if (!figures.report.is_object() || !figures.report["cpuSeconds"].is_array()) return std::nullopt;
  std::vector<double> runs = figures.report["cpuSeconds"].get<std::vector<double>>();
  figures.best_cpu = *std::min_element(runs.begin(), runs.end());
  figures.whole_cpu = run.whole_cpu_seconds;
  return figures;
}

int compare_consumers(std::size_t megabytes, int runs, std::size_t write_bytes, StreamShape shape, int pairs) {
  namespace fs = std::filesystem;
  const fs::path node_dir = fs::path(QUORVEX_SOURCE_DIR) / "bench" / "node";
  if (!fs::exists(node_dir / "node_modules" / "openai")) {
    std::fprintf(stderr, "the openai package is missing: run `npm ci` in %s\n", node_dir.c_str());
    return 2;
  }

  const auto stream = quorvex::bench::make_recorded_stream_of_size(megabytes << 20, 7, shape);
  auto script = reply_script_of(stream, write_bytes);
  quorvex::testing::LocalLlmProvider provider;
  serve_script(provider, script);
  std::printf("stream (%s): %.1f MB, %zu events in %zu HTTP chunks, %zu payload deltas, %zu tool calls; %d runs "
              "each, %d pairs\n",
              stream_shape_name(shape), static_cast<double>(stream.bytes.size()) / (1 << 20),
              stream.event_ends.size(), script->steps().size(), stream.deltas, stream.tool_calls, runs, pairs);

  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const double mb = static_cast<double>(stream.bytes.size()) / (1 << 20);
  std::vector<double> ratios;
  for (int pair = 0; pair < pairs; ++pair) {
    const ChildRun ours_run = run_child({self, "--consume", provider.chat_url(), std::to_string(runs)});
    const ChildRun node_run = run_child({"node", (node_dir / "consume_stream.mjs").string(), provider.base_url(),
                                         "vendor/bench-model", std::to_string(runs)});
    const auto ours = figures_of("our client", ours_run);
    const auto theirs = figures_of("openai npm client", node_run);
    if (!ours || !theirs) return 1;
    std::printf("ours:   %.3f s CPU per stream (%.1f MB/s of CPU), whole child %.3f s; %s\n", ours->best_cpu,
                mb / ours->best_cpu, ours->whole_cpu, ours->report.dump().c_str());
    std::printf("openai: %.3f s CPU per stream (%.1f MB/s of CPU), whole child %.3f s; %s\n", theirs->best_cpu,
                mb / theirs->best_cpu, theirs->whole_cpu, theirs->report.dump().c_str());
    ratios.push_back(ours->best_cpu / theirs->best_cpu);
    std::printf("pair %d: CPU time ours/openai %.3f\n", pair + 1, ratios.back());
  }
  const quorvex::bench::Spread spread = quorvex::bench::spread_of(ratios);
  const double goal = shape == StreamShape::plain ? 0.2 : 0.3;
  std::printf("CPU time ours/openai over %zu pairs: min %.3f / median %.3f / max %.3f (goal <= %.1f): %s\n",
              ratios.size(), spread.min, spread.median, spread.max, goal, spread.median <= goal ? "ok" : "OVER");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--consume") {
    return consume_with_our_client(argv[2], argc > 3 ? std::max(1, std::atoi(argv[3])) : 1);
  }
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 24;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::size_t write_bytes = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 0;
  const StreamShape shape = stream_shape_named(argc > 4 ? argv[4] : "plain");
  const int pairs = argc > 5 ? std::max(1, std::atoi(argv[5])) : 1;
  return compare_consumers(megabytes, runs, write_bytes, shape, pairs);
}
