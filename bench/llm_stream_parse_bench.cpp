// Throughput of the stream chunk parser on a long generated stream fed in
// network-sized pieces, and how its cost grows with the number of deltas.
//
//   build/bench/llm_stream_parse_bench [megabytes=24] [runs=5]

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "llm_stream_fixture.h"
#include "llm/stream_chunk_parser.h"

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

// The best of `runs` timings (the least disturbed by the rest of the machine).
ParseOutcome best_of(const std::vector<std::string_view>& chunks, int runs) {
  ParseOutcome best = parse_once(chunks);  // also warms the allocator and caches
  for (int i = 0; i < runs; ++i) {
    ParseOutcome next = parse_once(chunks);
    if (next.seconds < best.seconds) best = next;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 24;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;

  // Throughput on one long stream.
  const RecordedStream stream = quorvex::bench::make_recorded_stream_of_size(megabytes << 20);
  const auto chunks = quorvex::bench::network_chunks(stream.bytes);
  const ParseOutcome outcome = best_of(chunks, runs);
  const double mb = static_cast<double>(stream.bytes.size()) / (1 << 20);
  std::printf("stream: %.1f MB, %zu events, %zu payload deltas (%zu tool entries, %zu tool calls), %zu reads\n",
              mb, stream.event_ends.size(), stream.deltas, stream.tool_deltas, stream.tool_calls, chunks.size());
  std::printf("parsed: done=%s, %zu sink events, content %zu of %zu bytes kept by the merge, %zu tool calls\n",
              outcome.done ? "yes" : "NO", outcome.sink_events, outcome.content_bytes, stream.content_bytes,
              outcome.tool_calls);
  std::printf("throughput: %.1f MB/s of CPU time (best of %d: %.3f s CPU, %.3f s wall)\n", mb / outcome.seconds,
              runs, outcome.seconds, outcome.wall_seconds);

  // Linearity: ten times the deltas may cost at most twelve times as much.
  const std::size_t small_deltas = std::max<std::size_t>(1000, stream.deltas / 10);
  const RecordedStream small = quorvex::bench::make_recorded_stream(small_deltas, 3);
  const RecordedStream large = quorvex::bench::make_recorded_stream(small_deltas * 10, 3);
  const auto small_chunks = quorvex::bench::network_chunks(small.bytes);
  const auto large_chunks = quorvex::bench::network_chunks(large.bytes);
  const ParseOutcome small_outcome = best_of(small_chunks, runs * 3);
  const ParseOutcome large_outcome = best_of(large_chunks, runs);
  const double ratio = large_outcome.seconds / small_outcome.seconds;
  std::printf("linearity: %zu deltas %.4f s, %zu deltas %.4f s, ratio %.2f (goal <= 12): %s\n", small.deltas,
              small_outcome.seconds, large.deltas, large_outcome.seconds, ratio, ratio <= 12.0 ? "ok" : "OVER");
  return outcome.done ? 0 : 1;
}
