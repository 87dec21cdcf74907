// What keeping one store object per workspace brain store saves: the thread list and the turn upsert
// through one store object opened once (as the application now runs them), against the same
// operations each on a store object opened for the call and closed after it (a connection opened,
// the schema upkeep run in an immediate transaction, the connection closed: what every store
// operation cost when each one opened the file itself). Prints the best and the median time of one
// call of each, in microseconds. `which` runs one side alone (after the same fill), so that the two
// can be timed as whole processes one against the other.
//
//   brain_store_object_bench [threads=200] [calls=400] [which=both|object|reopened]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "brain/history_stores.h"
#include "brain/thread_list.h"
#include "brain/turn_upsert.h"
#include "brain_bench_store.h"
#include "paths/brain_paths.h"
#include "testing/brain_turn_fixture.h"
#include "testing/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using quorvex::brain::HistoryStore;

struct Figures {
  double best = 0;
  double median = 0;
};

// Times `calls` calls of `call`, each by itself; best and median in microseconds.
Figures time_calls(int calls, const std::function<void(int)>& call) {
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(calls));
  for (int i = 0; i < calls; ++i) {
    const auto start = Clock::now();
    call(i);
    times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return {times.front(), times[times.size() / 2]};
}

void print(const char* what, Figures object, Figures reopened) {
  std::printf("%-14s one object: best %8.1f us  median %8.1f us | opened per call: best %8.1f us  median %8.1f us"
              "  (median x%.1f)\n",
              what, object.best, object.median, reopened.best, reopened.median, reopened.median / object.median);
}

void list_threads(HistoryStore& store) {
  auto index = quorvex::brain::list_brain_threads(store);
  if (!index.ok()) quorvex::bench::fail("thread list failed: " + index.error());
}

void upsert_turn(HistoryStore& store, const std::string& thread, int index) {
  quorvex::bench::check(quorvex::brain::upsert_brain_turn(store, thread, quorvex::testing::sample_tool_turn(index)),
                        "upsert");
}

}  // namespace

int main(int argc, char** argv) {
  const int threads = argc > 1 ? std::atoi(argv[1]) : 200;
  const int calls = argc > 2 ? std::atoi(argv[2]) : 400;
  const std::string which = argc > 3 ? argv[3] : "both";
  if (which != "both" && which != "object" && which != "reopened") {
    quorvex::bench::fail("which: both, object or reopened");
  }
  const bool object_side = which != "reopened";
  const bool reopened_side = which != "object";
  quorvex::testing::TempDir dir;
  const auto file = dir.path() / std::string(quorvex::paths::kBrainFileName);
  quorvex::bench::fill_bench_store(file, "bench-thread", 10, threads);
  std::printf("store: %d threads of 10 turns, %.1f MB; %d calls each\n", threads + 1,
              static_cast<double>(std::filesystem::file_size(file)) / (1024 * 1024), calls);

  quorvex::brain::HistoryStores stores;
  auto opened = stores.open(file);
  if (!opened.ok()) quorvex::bench::fail(opened.error());
  HistoryStore& store = **opened;

  Figures list_object, list_reopened, upsert_object, upsert_reopened;
  if (object_side) list_object = time_calls(calls, [&](int) { list_threads(store); });
  if (reopened_side) {
    list_reopened = time_calls(calls, [&](int) { list_threads(*quorvex::bench::open_bench_store(file)); });
  }
  if (which == "both") print("thread list", list_object, list_reopened);

  // New turns of a thread of their own, each call one more turn.
  if (object_side) upsert_object = time_calls(calls, [&](int i) { upsert_turn(store, "upsert-object", i); });
  if (reopened_side) {
    upsert_reopened = time_calls(calls, [&](int i) {
      upsert_turn(*quorvex::bench::open_bench_store(file), "upsert-reopened", i);
    });
  }
  if (which == "both") {
    print("turn upsert", upsert_object, upsert_reopened);
  } else {
    const Figures list = object_side ? list_object : list_reopened;
    const Figures upsert = object_side ? upsert_object : upsert_reopened;
    std::printf("%s: thread list best %.1f us median %.1f us; turn upsert best %.1f us median %.1f us\n",
                which.c_str(), list.best, list.median, upsert.best, upsert.median);
  }
  return 0;
}
