// Many streams at once: N chat-completions streams served over loopback by
// the local test provider and consumed at the same time by our streaming
// client, in a child process of its own (the provider's own connection
// threads stay in the parent). The child reports, for each run:
//   - the CPU time (user + system, all threads) spent while the streams ran,
//     and from it the CPU time per MB of stream received;
//   - the process's thread count before the streams start and its peak while
//     they run (read from /proc/self/status every millisecond by a sampler
//     thread, which is counted in both).
// The bench runs the same total once as a single stream and once as N
// streams, so the two CPU-per-MB figures compare directly; `which` runs only
// one of the two ("one" or "many"), for whole-process timings of one side.
//
//   build/bench/llm_concurrent_streams_bench [streams=64] [megabytes_per_stream=1] [runs=3] [which=both]


#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "llm/stream_chat.h"
#include "bench_child_process.h"
#include "llm_bench_exchange.h"
#include "llm_concurrent_streams_client.h"
#include "llm_stream_fixture.h"
#include "runtime/runtime.h"

#include "testing/local_llm_provider.h"

namespace {

using Json = nlohmann::json;
using namespace quorvex::bench;

int thread_count() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  }
  return -1;
}

// Samples the thread count until stopped and keeps its peak.
class ThreadPeak {
 public:
  ThreadPeak() : sampler_([this] { run(); }) {}
  ~ThreadPeak() { stop(); }
  int stop() {
    stopping_ = true;
    if (sampler_.joinable()) sampler_.join();
    return peak_;
  }

 private:
  void run() {
    while (!stopping_) {
      peak_ = std::max(peak_.load(), thread_count());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::atomic<bool> stopping_{false};
  std::atomic<int> peak_{0};
  std::thread sampler_;
};

// Child mode: `streams` streams at once, `runs` times; one JSON line out.
int consume(const std::string& chat_url, int streams, int runs) {
  quorvex::runtime::Runtime runtime;
  quorvex::bench::ConcurrentStreamClient client;
  Json report{{"cpuSeconds", Json::array()},
              {"wallSeconds", Json::array()},
              {"peakThreads", Json::array()},
              {"threadsBefore", Json::array()}};
  for (int run = 0; run < runs; ++run) {
    struct Outcome {
      bool ok = false;
      std::string error;
      std::size_t deltas = 0;
      std::size_t content_bytes = 0;
    };
    std::vector<std::future<Outcome>> outcomes;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the last run's threads end
    report["threadsBefore"].push_back(thread_count());
    ThreadPeak peak;
    const double cpu_before = process_cpu_seconds();
    const auto wall_before = std::chrono::steady_clock::now();
    for (int i = 0; i < streams; ++i) {
      auto done = std::make_shared<std::promise<Outcome>>();
      outcomes.push_back(done->get_future());
      runtime.spawn([chat_url, done, &client]() -> quorvex::runtime::Task<void> {
        auto deltas = std::make_shared<std::size_t>(0);
        auto request =
            bench_stream_request(chat_url, [deltas](const quorvex::llm::StreamDelta&) { ++*deltas; });
        client.prepare(request);
        auto result = co_await quorvex::llm::openrouter_stream_chat(std::move(request));
        Outcome outcome;
        outcome.ok = result.ok();
        if (result.ok()) {
          outcome.deltas = *deltas;
          outcome.content_bytes = result->content.size();
        } else {
          outcome.error = result.error();
        }
        done->set_value(std::move(outcome));
      });
    }
    std::size_t deltas = 0;
    for (auto& future : outcomes) {
      Outcome outcome = future.get();
      if (!outcome.ok) {
        std::fprintf(stderr, "a stream failed: %s\n", outcome.error.c_str());
        return 1;
      }
      deltas += outcome.deltas;
    }
    report["wallSeconds"].push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count());
    report["cpuSeconds"].push_back(process_cpu_seconds() - cpu_before);
    report["peakThreads"].push_back(peak.stop());
    report["deltas"] = deltas;
  }
  std::printf("%s\n", report.dump().c_str());
  return 0;
}

struct Figures {
  double best_cpu = 0;
  double median_cpu = 0;
  double best_wall = 0;
  int threads_before = 0;
  int peak_threads = 0;  // the largest of the runs
};

std::optional<Figures> run_consumer(const std::string& chat_url, int streams, int runs) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const ChildRun child =
      run_child({self, "--consume", chat_url, std::to_string(streams), std::to_string(runs)});
  const auto line_start = child.output.rfind('{');
  if (child.exit_code != 0 || line_start == std::string::npos) {
    std::fprintf(stderr, "the consumer failed (exit %d): %s\n", child.exit_code, child.output.c_str());
    return std::nullopt;
  }
  const Json report = Json::parse(child.output.substr(line_start), nullptr, false);
  if (!report.is_object()) return std::nullopt;
  std::vector<double> cpu = report["cpuSeconds"].get<std::vector<double>>();
  std::vector<double> wall = report["wallSeconds"].get<std::vector<double>>();
  std::vector<int> peaks = report["peakThreads"].get<std::vector<int>>();
  std::vector<int> before = report["threadsBefore"].get<std::vector<int>>();
  std::sort(cpu.begin(), cpu.end());
  Figures figures;
  figures.best_cpu = cpu.front();
  figures.median_cpu = cpu[cpu.size() / 2];
  figures.best_wall = *std::min_element(wall.begin(), wall.end());
  figures.peak_threads = *std::max_element(peaks.begin(), peaks.end());
  figures.threads_before = *std::max_element(before.begin(), before.end());
  return figures;
}

int compare(int streams, std::size_t megabytes_per_stream, int runs, const std::string& which) {
  const auto stream = quorvex::bench::make_recorded_stream_of_size(megabytes_per_stream << 20);
  // The single stream carries what the N streams carry together (not made when only the N run).
  const auto whole = quorvex::bench::make_recorded_stream_of_size(
      (which == "many" ? megabytes_per_stream : megabytes_per_stream * streams) << 20);
  const double mb_each = static_cast<double>(stream.bytes.size()) / (1 << 20);
  const double mb_whole = static_cast<double>(whole.bytes.size()) / (1 << 20);
  std::printf(
      "%d streams of %.2f MB (%zu events each, one HTTP chunk per event) vs one stream of %.2f MB; "
      "%d runs each; client: %s\n",
      streams, mb_each, stream.event_ends.size(), mb_whole, runs,
      quorvex::bench::ConcurrentStreamClient::kName);

  std::optional<Figures> one;
  std::optional<Figures> many;
  if (which != "many") {
    quorvex::testing::LocalLlmProvider provider;
    serve_script(provider, reply_script_of(whole));
    one = run_consumer(provider.chat_url(), 1, runs);
  }
  if (which != "one") {
    quorvex::testing::LocalLlmProvider provider;
    serve_script(provider, reply_script_of(stream));
    many = run_consumer(provider.chat_url(), streams, runs);
  }
  if ((which != "many" && !one) || (which != "one" && !many)) return 1;
  auto print = [](const char* what, const Figures& f, double mb) {
    std::printf(
        "%-12s threads %d before, peak %d; CPU best %.3f s (median %.3f s) = %.1f ms per MB; wall %.3f s\n",
        what, f.threads_before, f.peak_threads, f.best_cpu, f.median_cpu, 1000 * f.best_cpu / mb,
        f.best_wall);
  };
  if (one) print("1 stream:", *one, mb_whole);
  const std::string label = std::to_string(streams) + " streams:";
  if (many) print(label.c_str(), *many, mb_each * streams);
  if (!one || !many) return 0;
  const double ratio = (many->best_cpu / (mb_each * streams)) / (one->best_cpu / mb_whole);
  std::printf("CPU per MB, %d streams / 1 stream: %.2f (goal <= 1); threads added by the streams: %d vs %d\n",
              streams, ratio, many->peak_threads - many->threads_before,
              one->peak_threads - one->threads_before);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::string(argv[1]) == "--consume") {
    return consume(argv[2], std::max(1, std::atoi(argv[3])), std::max(1, std::atoi(argv[4])));
  }
  const int streams = argc > 1 ? std::max(1, std::atoi(argv[1])) : 64;
  const std::size_t megabytes = argc > 2 ? std::max<std::size_t>(1, std::strtoul(argv[2], nullptr, 10)) : 1;
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  const std::string which = argc > 4 ? argv[4] : "both";
  return compare(streams, megabytes, runs, which);
}
