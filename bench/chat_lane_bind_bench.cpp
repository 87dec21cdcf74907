// The cost of binding chats when many bindings exist: a burst of `binds` binds (sent one after
// the other, as the page sends them, without waiting for the answers) on top of 1,000 and 10,000
// stored bindings, until every bind is answered with its save.
//
//   each-write  every bind rewrites and syncs the whole file before the next one is taken (the
//               bindings file's writes without a save queue: no runner, so each change is
//               written on the changing thread)
//   grouped     binds only note their change; writes run on a runtime's blocking pool, one at
//               a time, each carrying every change made while the one before it ran
//
// Prints, per case, the median and best of `runs` runs in milliseconds per bind, and the writes
// the grouped burst took.
//
//   chat_lane_bind_bench [binds=200] [runs=5]
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "lanes/chat_lane_persist.h"
#include "lanes/folder_bindings.h"
#include "runtime/runtime.h"
#include "testing/temp_dir.h"

namespace {

using namespace quorvex;
using Clock = std::chrono::steady_clock;

runtime::Task<void> run_on_blocking_pool(runtime::Runtime& runtime, std::function<void()> job) {
  co_await runtime.run_blocking(std::move(job));
}

lanes::PersistedLanes stored_bindings(int count) {
  lanes::PersistedLanes lanes;
  for (int i = 0; i < count; ++i) {
    const std::string chat = "stored-" + std::to_string(i) + "-0123456789abcdef";
    lanes.bindings.emplace(
        chat, lanes::ChatBinding{chat, {"/home/user/projects/stored-" + std::to_string(i), true}, {}});
  }
  return lanes;
}

// Counts answers until all have come.
class Answers {
 public:
  explicit Answers(int expected) : left_(expected) {}
  void arrive(const Status& saved) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!saved.ok()) failed_ = saved.error();
    if (--left_ == 0) done_.notify_all();
  }
  std::string wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return left_ == 0; });
    return failed_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  int left_;
  std::string failed_;
};

struct Run {
  double ms_per_bind = 0;
  std::uint64_t writes = 0;
};

Run burst(const ports::AppPaths& paths, int stored, int binds, bool grouped,
          const std::filesystem::path& folder, runtime::Runtime& runtime) {
  lanes::ChatLaneState lanes(stored_bindings(stored), paths);
  if (auto first = lanes::write_lane_file(lanes); !first.ok()) {
    std::fprintf(stderr, "%s\n", first.error().c_str());
    std::exit(1);
  }
  if (grouped) {
    lanes.saves.set_job_runner([&runtime](std::function<void()> job) {
      runtime.spawn([&runtime, job = std::move(job)] { return run_on_blocking_pool(runtime, job); });
    });
  }
  static int round = 0;
  ++round;
  Answers answers(binds);
  const auto start = Clock::now();
  for (int i = 0; i < binds; ++i) {
    const std::string chat = "new-" + std::to_string(round) + "-" + std::to_string(i);
    auto bound = lanes::bind_chat_folder(lanes, chat, (folder / chat).string());
    if (!bound.ok()) {
      std::fprintf(stderr, "bind failed: %s\n", bound.error().c_str());
      std::exit(1);
    }
    lanes.saves.when_saved([&answers](Status saved) { answers.arrive(saved); });
  }
  if (auto failed = answers.wait(); !failed.empty()) {
    std::fprintf(stderr, "save failed: %s\n", failed.c_str());
    std::exit(1);
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return Run{ms / binds, lanes.saves.counts().writes};
}

}  // namespace

int main(int argc, char** argv) {
  const int binds = argc > 1 ? std::atoi(argv[1]) : 200;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  quorvex::testing::TempDir dir;
  ports::AppPaths paths;
  paths.data = dir.path() / "data" / "Quorvex";
  runtime::Runtime runtime;

  std::printf("%d binds per burst, %d runs; ms per bind (median / best)\n", binds, runs);
  for (int stored : {1000, 10000}) {
    for (bool grouped : {false, true}) {
      std::vector<double> per_bind;
      std::vector<std::uint64_t> writes;
      for (int run = 0; run < runs; ++run) {
        const Run result = burst(paths, stored, binds, grouped, dir.path() / "projects", runtime);
        per_bind.push_back(result.ms_per_bind);
        writes.push_back(result.writes);
      }
      std::sort(per_bind.begin(), per_bind.end());
      std::sort(writes.begin(), writes.end());
      std::printf("%6d stored, %-10s %8.3f / %8.3f ms per bind, %4llu writes (median)\n", stored,
                  grouped ? "grouped" : "each-write", per_bind[per_bind.size() / 2], per_bind.front(),
                  static_cast<unsigned long long>(writes[writes.size() / 2]));
      std::fflush(stdout);
    }
  }
  return 0;
}
