// Throughput of the stream chunk parser on a long generated stream fed in
// network-sized pieces, and how its cost grows with the number of deltas. The
// stream opens with prose the markup strip must watch (kMarkupTriggerProse), so
// both figures include the strip's work on every later content delta. The
// shape (plain, markup, stray, dsml or pairs; see llm_stream_fixture.h) puts tool-transport
// markup into the content as well. Last, the cost at four sizes, doubling, and its fitted exponent.
//
//   build/bench/llm_stream_parse_bench [megabytes=24] [runs=5] [shape=plain]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "llm/stream_chunk_parser.h"
#include "llm_stream_fixture.h"

namespace {

using quorvex::bench::RecordedStream;
using quorvex::llm::StreamChunkParser;
using quorvex::llm::StreamDelta;
using quorvex::llm::StreamStep;

// CPU time of this thread: steadier than wall time on a busy machine.
double thread_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct ParseOutcome {
  double seconds = 0;       // CPU
  double wall_seconds = 0;
  std::size_t sink_events = 0;
  std::size_t content_bytes = 0;
  std::size_t tool_calls = 0;
  bool done = false;
};

ParseOutcome parse_once(const std::vector<std::string_view>& chunks) {
  ParseOutcome outcome;
  auto sink = [&outcome](const StreamDelta&) { ++outcome.sink_events; };
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = thread_cpu_seconds();
  StreamChunkParser parser("vendor/bench-model", "OpenRouter", sink);
  for (const auto chunk : chunks) {
    if (parser.feed(chunk) != StreamStep::more) break;
  }
  auto completion = parser.completion(nullptr);
  outcome.seconds = thread_cpu_seconds() - cpu_start;
  outcome.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  outcome.done = parser.done();
  outcome.content_bytes = parser.content().size();
  outcome.tool_calls = completion.tool_calls.size();
  return outcome;
}

// The best of `runs` timings (the least disturbed by the rest of the machine),
// with the median of the same runs beside it.
struct Timings {
  ParseOutcome best;
  double median_seconds = 0;  // CPU
};

Timings time_runs(const std::vector<std::string_view>& chunks, int runs) {
  parse_once(chunks);  // warms the allocator and caches
  Timings timings;
  std::vector<double> seconds;
  for (int i = 0; i < std::max(runs, 1); ++i) {
    ParseOutcome next = parse_once(chunks);
    seconds.push_back(next.seconds);
    if (i == 0 || next.seconds < timings.best.seconds) timings.best = next;
  }
  std::sort(seconds.begin(), seconds.end());
  const std::size_t middle = seconds.size() / 2;
  timings.median_seconds =
      seconds.size() % 2 == 1 ? seconds[middle] : (seconds[middle - 1] + seconds[middle]) / 2;
  return timings;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 24;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const auto shape = quorvex::bench::stream_shape_named(argc > 3 ? argv[3] : "plain");

  // Throughput on one long stream.
  const RecordedStream stream = quorvex::bench::make_recorded_stream_of_size(megabytes << 20, 7, shape);
  const auto chunks = quorvex::bench::network_chunks(stream.bytes);
  const Timings timings = time_runs(chunks, runs);
  const ParseOutcome& outcome = timings.best;
  const double mb = static_cast<double>(stream.bytes.size()) / (1 << 20);
  std::printf("stream (%s): %.1f MB, %zu events, %zu payload deltas (%zu tool entries, %zu tool calls), %zu reads\n",
              quorvex::bench::stream_shape_name(shape), mb, stream.event_ends.size(), stream.deltas, stream.tool_deltas, stream.tool_calls, chunks.size());
  std::printf("parsed: done=%s, %zu sink events, content %zu of %zu bytes kept by the merge, %zu tool calls\n",
              outcome.done ? "yes" : "NO", outcome.sink_events, outcome.content_bytes, stream.content_bytes,
              outcome.tool_calls);
  std::printf("throughput: %.1f MB/s of CPU time (best of %d: %.3f s CPU, %.3f s wall; median %.3f s CPU)\n",
              mb / outcome.seconds, runs, outcome.seconds, outcome.wall_seconds, timings.median_seconds);

  // Linearity: ten times the deltas may cost at most twelve times as much, eleven on the chat about
  // DSML tool calls, whose prose keeps the strip busiest.
  const std::size_t small_deltas = std::max<std::size_t>(1000, stream.deltas / 10);
  const RecordedStream small = quorvex::bench::make_recorded_stream(small_deltas, 3, shape);
  const RecordedStream large = quorvex::bench::make_recorded_stream(small_deltas * 10, 3, shape);
  const auto small_chunks = quorvex::bench::network_chunks(small.bytes);
  const auto large_chunks = quorvex::bench::network_chunks(large.bytes);
  const Timings small_timings = time_runs(small_chunks, runs * 3);
  const Timings large_timings = time_runs(large_chunks, runs);
  const double ratio = large_timings.best.seconds / small_timings.best.seconds;
  const double median_ratio = large_timings.median_seconds / small_timings.median_seconds;
  const double goal =
      shape == quorvex::bench::StreamShape::dsml_prose || shape == quorvex::bench::StreamShape::dsml_pairs ? 11.0 : 12.0;
  std::printf("linearity: %zu deltas %.4f s, %zu deltas %.4f s, ratio %.2f (goal <= %.0f): %s; medians %.4f s, %.4f s, "
              "ratio %.2f\n",
              small.deltas, small_timings.best.seconds, large.deltas, large_timings.best.seconds, ratio, goal,
              ratio <= goal ? "ok" : "OVER", small_timings.median_seconds, large_timings.median_seconds, median_ratio);

  // Growth over four sizes, doubling from the small stream: the exponent of a least-squares fit of
  // log cost against log deltas (1 is linear), and each doubling's local exponent.
  std::vector<double> log_deltas;
  std::vector<double> log_seconds;
  std::printf("sizes:");
  for (std::size_t factor = 1; factor <= 8; factor *= 2) {
    const RecordedStream sized = quorvex::bench::make_recorded_stream(small_deltas * factor, 5, shape);
    const Timings sized_timings = time_runs(quorvex::bench::network_chunks(sized.bytes), runs);
    std::printf(" %zu deltas %.4f s;", sized.deltas, sized_timings.best.seconds);
    log_deltas.push_back(std::log(static_cast<double>(sized.deltas)));
    log_seconds.push_back(std::log(sized_timings.best.seconds));
  }
  double mean_x = 0;
  double mean_y = 0;
  for (std::size_t i = 0; i < log_deltas.size(); ++i) mean_x += log_deltas[i], mean_y += log_seconds[i];
  mean_x /= static_cast<double>(log_deltas.size());
  mean_y /= static_cast<double>(log_deltas.size());
  double covariance = 0;
  double variance = 0;
  for (std::size_t i = 0; i < log_deltas.size(); ++i) {
    covariance += (log_deltas[i] - mean_x) * (log_seconds[i] - mean_y);
    variance += (log_deltas[i] - mean_x) * (log_deltas[i] - mean_x);
  }
  std::printf(" fitted exponent %.2f; local", covariance / variance);
  for (std::size_t i = 1; i < log_deltas.size(); ++i) {
    std::printf(" %.2f", (log_seconds[i] - log_seconds[i - 1]) / (log_deltas[i] - log_deltas[i - 1]));
  }
  std::printf("\n");
  return outcome.done ? 0 : 1;
}
