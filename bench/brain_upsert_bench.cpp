// Turn upsert throughput as the store grows: stores `total` turns (threads of
// `per_thread` turns each, WAL on, one connection per upsert: a store object opened for each one)
// and prints turns per second for each window of `window` turns. The last
// window's rate over the first's must stay near 1 (no slow-down with size).
//
//   brain_upsert_bench [total=50000] [window=1000] [per_thread=100]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "brain/history_store.h"
#include "brain/turn_upsert.h"
#include "paths/brain_paths.h"
#include "testing/brain_turn_fixture.h"
#include "testing/temp_dir.h"

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  const long total = argc > 1 ? std::atol(argv[1]) : 50000;
  const long window = argc > 2 ? std::atol(argv[2]) : 1000;
  const long per_thread = argc > 3 ? std::atol(argv[3]) : 100;
  quorvex::testing::TempDir dir;
  const auto store = dir.path() / std::string(quorvex::paths::kBrainFileName);

  double first_rate = 0;
  double last_rate = 0;
  auto window_start = Clock::now();
  for (long index = 0; index < total; ++index) {
    const std::string thread = "thread-" + std::to_string(index / per_thread);
    auto opened = quorvex::brain::HistoryStore::open(store);
    if (!opened) {
      std::fprintf(stderr, "open failed: %s\n", opened.error().c_str());
      return 1;
    }
    auto stored = quorvex::brain::upsert_brain_turn(**opened, thread, quorvex::testing::sample_tool_turn(index));
    if (!stored) {
      std::fprintf(stderr, "upsert failed: %s\n", stored.error().c_str());
      return 1;
    }
    if ((index + 1) % window == 0) {
      const double took = std::chrono::duration<double>(Clock::now() - window_start).count();
      last_rate = static_cast<double>(window) / took;
      if (first_rate == 0) first_rate = last_rate;
      std::printf("%7ld stored: %8.0f turns/s\n", index + 1, last_rate);
      std::fflush(stdout);
      window_start = Clock::now();
    }
  }
  std::printf("last window / first window: %.2f\n", first_rate > 0 ? last_rate / first_rate : 0.0);
  return 0;
}
