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
// Then it seats side chats in one window, one after the other, as the seat command does (seat,
// its answer and its event each read the window's seated list), each seat waiting for its save:
// 250, 500, 1,000 and 2,000 seats, per seat the time of the seat and its save and the time of the
// list reads, and the exponent of a least-squares fit of log time on log seats (1 is linear).
//
//   chat_lane_bind_bench [binds=200] [runs=5] [seats=250]
#include <algorithm>
#include <chrono>
#include <cmath>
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
#include "lanes/lane_arrangement.h"
#include "lanes/lane_reads.h"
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
  // A chat binds to a folder that exists: made before the clock starts.
  for (int i = 0; i < binds; ++i) {
    std::filesystem::create_directories(folder / ("new-" + std::to_string(round) + "-" + std::to_string(i)));
  }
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

struct SeatRun {
  double seat_ms = 0;  // seats and their saves
  double list_ms = 0;  // the seated list read twice a seat (the answer, the event)
};

// `seats` side chats seated in one window one after the other, each waiting for its save.
SeatRun seat_one_by_one(const ports::AppPaths& paths, int seats, runtime::Runtime& runtime) {
  lanes::ChatLaneState lanes(stored_bindings(100), paths);
  if (auto first = lanes::write_lane_file(lanes); !first.ok()) {
    std::fprintf(stderr, "%s\n", first.error().c_str());
    std::exit(1);
  }
  lanes.saves.set_job_runner([&runtime](std::function<void()> job) {
    runtime.spawn([&runtime, job = std::move(job)] { return run_on_blocking_pool(runtime, job); });
  });
  SeatRun run;
  std::size_t listed = 0;
  for (int i = 0; i < seats; ++i) {
    const std::string chat = "side-" + std::to_string(i) + "-0123456789abcdef";
    auto start = Clock::now();
    if (auto seated = lanes::seat_side_chat(lanes, "main", chat); !seated.ok()) {
      std::fprintf(stderr, "seat failed: %s\n", seated.error().c_str());
      std::exit(1);
    }
    Answers answer(1);
    lanes.saves.when_saved([&answer](Status saved) { answer.arrive(saved); });
    if (auto failed = answer.wait(); !failed.empty()) {
      std::fprintf(stderr, "save failed: %s\n", failed.c_str());
      std::exit(1);
    }
    run.seat_ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    start = Clock::now();
    listed += lanes::seated_side_chats_for_window(lanes, "main").size();
    listed += lanes::seated_side_chats_for_window(lanes, "main").size();
    run.list_ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  if (listed != static_cast<std::size_t>(seats) * static_cast<std::size_t>(seats + 1)) std::exit(1);
  return run;
}

double fitted_exponent(const std::vector<double>& xs, const std::vector<double>& ys) {
  double mean_x = 0;
  double mean_y = 0;
  for (std::size_t i = 0; i < xs.size(); ++i) mean_x += std::log(xs[i]), mean_y += std::log(ys[i]);
  mean_x /= static_cast<double>(xs.size());
  mean_y /= static_cast<double>(xs.size());
  double covariance = 0;
  double variance = 0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    covariance += (std::log(xs[i]) - mean_x) * (std::log(ys[i]) - mean_y);
    variance += (std::log(xs[i]) - mean_x) * (std::log(xs[i]) - mean_x);
  }
  return covariance / variance;
}

}  // namespace

int main(int argc, char** argv) {
  const int binds = argc > 1 ? std::atoi(argv[1]) : 200;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const int first_seats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 250;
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

  std::vector<double> sizes;
  std::vector<double> seat_totals;
  std::vector<double> list_totals;
  for (int seats = first_seats; seats <= first_seats * 8; seats *= 2) {
    std::vector<double> seat_ms;
    std::vector<double> list_ms;
    for (int run = 0; run < std::max(1, runs / 2); ++run) {
      const SeatRun result = seat_one_by_one(paths, seats, runtime);
      seat_ms.push_back(result.seat_ms);
      list_ms.push_back(result.list_ms);
    }
    std::sort(seat_ms.begin(), seat_ms.end());
    std::sort(list_ms.begin(), list_ms.end());
    sizes.push_back(seats);
    seat_totals.push_back(seat_ms.front());
    list_totals.push_back(std::max(1e-6, list_ms.front()));
    std::printf("%5d seats one by one: seat and save %8.3f ms a seat, list reads %8.4f ms a seat (best of %zu)\n", seats,
                seat_ms.front() / seats, list_ms.front() / seats, seat_ms.size());
    std::fflush(stdout);
  }
  std::printf("seats: fitted exponent of the seats and saves %.2f, of the list reads %.2f\n",
              fitted_exponent(sizes, seat_totals), fitted_exponent(sizes, list_totals));
  return 0;
}
