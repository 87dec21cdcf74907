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
// Then it seats side chats in one window, one after the other, as the seat command does, each seat
// waiting for its save: 250, 500, 1,000 and 2,000 seats, per seat the time of the seat and its save,
// and the time of what the seat answers and announces (its answer's text and its
// `open-lanes-changed` event written out, both carrying the window's seated list) two ways in turn:
// `now`, the command's road (the list read once, written once for the answer and moved into the
// event), and `before`, the road it replaced (the list read into a vector for each, each made into
// JSON of its own); the bench checks that both write the same bytes. Each figure comes with the
// exponent of a least-squares fit of log total time on log seats (1 is linear; the list's part
// cannot be below 2, since the n-th seat's answer and event carry n ids).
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

#include "lanes/chat_lane_host.h"
#include "lanes/chat_lane_persist.h"
#include "lanes/lane_events.h"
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
  double seat_ms = 0;    // seats and their saves
  double now_ms = 0;     // the answer and the event as the seat command makes them
  double before_ms = 0;  // the same bytes by the road it replaced
};

// Writes each event out as the shell does before it goes to the windows, and keeps the last text.
class WrittenEvents : public ports::EventSink {
 public:
  Status emit(const std::string& event, const Json& payload) override {
    auto text = to_json_text(payload);
    if (!text.ok()) return Err(text.error());
    last = event + " " + std::move(text).value();
    return {};
  }
  Status emit_to(const std::string&, const std::string& event, const Json& payload) override {
    return emit(event, payload);
  }
  std::string last;
};

// The seat command's answer and event after the seat: its answer's text and the event's.
std::string answer_and_event_now(lanes::ChatLaneHost& host, WrittenEvents& events, const std::string& chat) {
  Json seated = lanes::seated_side_json_for_window(host.lanes(), "main");
  std::string answer = to_json_text(seated).value();
  lanes::emit_open_lanes_changed(host, "main", chat, true, std::move(seated));
  return answer + "\n" + events.last;
}

// The same as the command made them before: the list read into a vector for the event and again for
// the answer, each made into JSON of its own.
std::string answer_and_event_before(lanes::ChatLaneHost& host, WrittenEvents& events, const std::string& chat) {
  const std::vector<std::string> side = lanes::seated_side_chats_for_window(host.lanes(), "main");
  host.emit(lanes::kOpenLanesChangedEvent,
            Json{{"windowLabel", "main"}, {"chatId", chat}, {"seated", true}, {"seatedSide", side}});
  const std::string answer =
      to_json_text(OrderedJson(lanes::seated_side_chats_for_window(host.lanes(), "main"))).value();
  return answer + "\n" + events.last;
}

// `seats` side chats seated in one window one after the other, each waiting for its save.
SeatRun seat_one_by_one(const ports::AppPaths& paths, int seats, runtime::Runtime& runtime) {
  lanes::ChatLaneHost host(stored_bindings(100), paths);
  auto events = std::make_shared<WrittenEvents>();
  host.attach(events, nullptr);
  lanes::ChatLaneState& lanes = host.lanes();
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
    // The two roads in turn, the first of them changing every seat.
    std::string texts[2];
    for (int road = 0; road < 2; ++road) {
      const bool now = (road == 0) == (i % 2 == 0);
      start = Clock::now();
      texts[now ? 0 : 1] = now ? answer_and_event_now(host, *events, chat) : answer_and_event_before(host, *events, chat);
      (now ? run.now_ms : run.before_ms) += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    if (texts[0] != texts[1]) {
      std::fprintf(stderr, "the answer and event differ:\n%s\n%s\n", texts[0].c_str(), texts[1].c_str());
      std::exit(1);
    }
    listed += lanes::seated_side_chats_for_window(lanes, "main").size();
  }
  if (listed != static_cast<std::size_t>(seats) * static_cast<std::size_t>(seats + 1) / 2) std::exit(1);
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
  std::vector<double> now_totals;
  std::vector<double> before_totals;
  for (int seats = first_seats; seats <= first_seats * 8; seats *= 2) {
    std::vector<double> seat_ms;
    std::vector<double> now_ms;
    std::vector<double> before_ms;
    for (int run = 0; run < std::max(1, runs / 2); ++run) {
      const SeatRun result = seat_one_by_one(paths, seats, runtime);
      seat_ms.push_back(result.seat_ms);
      now_ms.push_back(result.now_ms);
      before_ms.push_back(result.before_ms);
    }
    std::sort(seat_ms.begin(), seat_ms.end());
    std::sort(now_ms.begin(), now_ms.end());
    std::sort(before_ms.begin(), before_ms.end());
    sizes.push_back(seats);
    seat_totals.push_back(seat_ms.front());
    now_totals.push_back(std::max(1e-6, now_ms.front()));
    before_totals.push_back(std::max(1e-6, before_ms.front()));
    std::printf("%5d seats one by one: seat and save %8.3f ms a seat; answer and event %8.4f ms a seat now, %8.4f "
                "before (best of %zu)\n",
                seats, seat_ms.front() / seats, now_ms.front() / seats, before_ms.front() / seats, seat_ms.size());
    std::fflush(stdout);
  }
  std::printf("seats: fitted exponent of the seats and saves %.2f; of the answers and events %.2f now, %.2f before\n",
              fitted_exponent(sizes, seat_totals), fitted_exponent(sizes, now_totals),
              fitted_exponent(sizes, before_totals));
  return 0;
}
