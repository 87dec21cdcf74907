// Loads conversation feeds through the store's API up to the JSON text the
// window receives (the answer of vantor_desktop_brain_load_feed), in two cases:
//
//  1. one long thread (turns with tool calls and observations) alone in its
//     store, beside the sqlite3 command-line shell running the same query (the
//     feed's one-thread rows, thread_feed_rows_query) on the same file and
//     writing its rows as JSON (`-json`); the two are run in turn (ours, the
//     shell, ours, ...) and each pair gives a ratio (goal: ours/shell <= 1.2);
//  2. a 10-turn thread alone in its store and the same thread beside thousands
//     of other threads of 10 turns (goal: beside/alone <= 2: a thread's feed
//     costs what the thread holds, not what the store holds).
//
// Times are printed as min / median / max of their runs, ratios as min /
// median / max over the pairs, with the load average before and after.
//
//   brain_feed_load_bench [turns=5000] [runs=9] [other_threads=5000]
#include <sys/wait.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "brain/conversation_feed.h"
#include "brain/feed_rows_sql.h"
#include "brain_bench_store.h"
#include "paths/brain_paths.h"
#include "testing/temp_dir.h"
#include "spread.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kThreadId[] = "thread-bench";

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

using quorvex::bench::Spread;
using quorvex::bench::spread_of;

double time_once(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return seconds_since(start);
}

Spread time_runs(int runs, const std::function<void()>& work) {
  std::vector<double> took;
  for (int run = 0; run < runs; ++run) took.push_back(time_once(work));
  return spread_of(std::move(took));
}

// Runs `a` and `b` in turn, `runs` times each, and gives the times of each and the ratios a/b of the pairs.
struct Paired {
  Spread a;
  Spread b;
  Spread ratio;
};

Paired time_pairs(int runs, const std::function<void()>& a, const std::function<void()>& b) {
  std::vector<double> a_took;
  std::vector<double> b_took;
  std::vector<double> ratios;
  for (int run = 0; run < runs; ++run) {
    a_took.push_back(time_once(a));
    b_took.push_back(time_once(b));
    ratios.push_back(a_took.back() / b_took.back());
  }
  return {spread_of(std::move(a_took)), spread_of(std::move(b_took)), spread_of(std::move(ratios))};
}

// The one-minute load average, as uptime shows it.
double load_average() {
  double load = 0;
  return getloadavg(&load, 1) == 1 ? load : -1;
}

// The feed's one-thread query with the thread id written into it, as the shell is given it.
std::string thread_feed_sql(std::string_view thread_id) {
  std::string sql(quorvex::brain::thread_feed_rows_query());
  const std::string literal = "'" + std::string(thread_id) + "'";
  for (auto at = sql.find("?1"); at != std::string::npos; at = sql.find("?1", at + literal.size())) {
    sql.replace(at, 2, literal);
  }
  return sql + ";";
}

// The feed's answer text, as the command writes it.
std::string feed_answer(const std::filesystem::path& store) {
  // A store object per answer, as each load opened the store before the store objects.
  auto text = quorvex::brain::load_conversation_feed_text(*quorvex::bench::open_bench_store(store), kThreadId);
  if (!text) quorvex::bench::fail("feed load failed: " + text.error());
  return std::move(text).value();
}

// One run of the shell writing its rows as JSON, its output thrown away.
void shell_run(const std::filesystem::path& store, const std::string& sql) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    FILE* null_out = std::freopen("/dev/null", "w", stdout);
    (void)null_out;
    execlp("sqlite3", "sqlite3", "-readonly", "-json", store.c_str(), sql.c_str(), static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    quorvex::bench::fail("sqlite3 failed (status " + std::to_string(status) + "); is the sqlite3 shell installed?");
  }
}

void print(const char* what, Spread figures) {
  std::printf("%-52s min %8.1f   median %8.1f   max %8.1f ms\n", what, figures.min * 1000, figures.median * 1000,
              figures.max * 1000);
}

void print_ratio(const char* what, Spread ratio, const char* goal) {
  std::printf("%-52s min %8.2f   median %8.2f   max %8.2f (goal %s)\n", what, ratio.min, ratio.median, ratio.max,
              goal);
}

}  // namespace

int main(int argc, char** argv) {
  const int turns = argc > 1 ? std::atoi(argv[1]) : 5000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 9;
  const int other_threads = argc > 3 ? std::atoi(argv[3]) : 5000;
  quorvex::testing::TempDir dir;

  // 1. The long thread alone.
  const auto long_store = dir.path() / "long" / std::string(quorvex::paths::kBrainFileName);
  auto fill_start = Clock::now();
  quorvex::bench::fill_bench_store(long_store, kThreadId, turns, 0);
  std::printf("stored %d turns in %.2f s\n", turns, seconds_since(fill_start));

  std::size_t answer_bytes = 0;
  const std::string sql = thread_feed_sql(kThreadId);
  std::printf("load average before: %.2f\n", load_average());
  const Paired feed = time_pairs(
      runs, [&] { answer_bytes = feed_answer(long_store).size(); }, [&] { shell_run(long_store, sql); });
  std::printf("answer: %zu bytes; load average after: %.2f\n", answer_bytes, load_average());
  print("ours (feed load and answer text)", feed.a);
  print("sqlite3 -json shell (the same query)", feed.b);
  print_ratio("ratio ours/shell over the pairs", feed.ratio, "<= 1.2");
  std::printf("\n");

  // 2. A 10-turn thread alone, then beside other threads.
  const auto alone_store = dir.path() / "alone" / std::string(quorvex::paths::kBrainFileName);
  quorvex::bench::fill_bench_store(alone_store, kThreadId, 10, 0);
  const auto beside_store = dir.path() / "beside" / std::string(quorvex::paths::kBrainFileName);
  fill_start = Clock::now();
  quorvex::bench::fill_bench_store(beside_store, kThreadId, 10, other_threads);
  std::printf("stored %d other threads (%d turns) in %.2f s; load average %.2f\n", other_threads,
              other_threads * 10, seconds_since(fill_start), load_average());
  const Paired small = time_pairs(
      runs, [&] { feed_answer(beside_store); }, [&] { feed_answer(alone_store); });
  print("10-turn thread alone", small.b);
  const std::string beside_label = "10-turn thread beside " + std::to_string(other_threads * 10) + " turns";
  print(beside_label.c_str(), small.a);
  print_ratio("ratio beside/alone over the pairs", small.ratio, "<= 2");
  std::printf("load average after: %.2f\n", load_average());
  return 0;
}
