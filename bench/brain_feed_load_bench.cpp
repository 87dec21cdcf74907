// Loads conversation feeds through the store's API up to the JSON text the
// window receives (the answer of vantor_desktop_brain_load_feed), in two cases:
//
//  1. one long thread (turns with tool calls and observations) alone in its
//     store, beside the same rows of the feed view read by the sqlite3
//     command-line shell from the same file (goal: ours/shell <= 1.5);
//  2. a 10-turn thread alone in its store and the same thread beside thousands
//     of other threads of 10 turns (goal: beside/alone <= 2: a thread's feed
//     costs what the thread holds, not what the store holds).
//
// Every figure is printed as the best and the median of its runs.
//
//   brain_feed_load_bench [turns=5000] [runs=9] [other_threads=5000]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "brain/conversation_feed.h"
#include "brain_bench_store.h"
#include "paths/brain_paths.h"
#include "testing/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kThreadId[] = "thread-bench";

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Figures {
  double best = 0;
  double median = 0;
};

Figures figures_of(std::vector<double> runs) {
  std::sort(runs.begin(), runs.end());
  const std::size_t n = runs.size();
  const double median = n % 2 == 1 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2;
  return {runs.front(), median};
}

Figures time_runs(int runs, const std::function<void()>& work) {
  std::vector<double> took;
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    work();
    took.push_back(seconds_since(start));
  }
  return figures_of(std::move(took));
}

// The feed's answer text, as the command writes it.
std::string feed_answer(const std::filesystem::path& store) {
  // A store object per answer, as each load opened the store before the store objects.
  auto text = quorvex::brain::load_conversation_feed_text(*quorvex::bench::open_bench_store(store), kThreadId);
  if (!text) quorvex::bench::fail("feed load failed: " + text.error());
  return std::move(text).value();
}

// One run of the shell, its output thrown away; the wall time from fork to exit.
void shell_run(const std::filesystem::path& store, const std::string& sql) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    FILE* null_out = std::freopen("/dev/null", "w", stdout);
    (void)null_out;
    execlp("sqlite3", "sqlite3", "-readonly", store.c_str(), sql.c_str(), static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    quorvex::bench::fail("sqlite3 failed (status " + std::to_string(status) + "); is the sqlite3 shell installed?");
  }
}

void print(const char* what, Figures figures) {
  std::printf("%-52s best %8.1f ms   median %8.1f ms\n", what, figures.best * 1000, figures.median * 1000);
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
  const Figures ours = time_runs(runs, [&] { answer_bytes = feed_answer(long_store).size(); });
  const std::string sql = std::string("SELECT * FROM conversation_feed_ui_v1 WHERE thread_id = '") + kThreadId +
                          "' ORDER BY turn_index ASC, event_index ASC;";
  const Figures shell = time_runs(runs, [&] { shell_run(long_store, sql); });
  std::printf("answer: %zu bytes\n", answer_bytes);
  print("ours (feed load and answer text)", ours);
  print("sqlite3 shell (same view rows)", shell);
  std::printf("ratio ours/shell: best %.2f, median %.2f (goal <= 1.5)\n\n", ours.best / shell.best,
              ours.median / shell.median);

  // 2. A 10-turn thread alone, then beside other threads.
  const auto alone_store = dir.path() / "alone" / std::string(quorvex::paths::kBrainFileName);
  quorvex::bench::fill_bench_store(alone_store, kThreadId, 10, 0);
  const auto beside_store = dir.path() / "beside" / std::string(quorvex::paths::kBrainFileName);
  fill_start = Clock::now();
  quorvex::bench::fill_bench_store(beside_store, kThreadId, 10, other_threads);
  std::printf("stored %d other threads (%d turns) in %.2f s\n", other_threads, other_threads * 10,
              seconds_since(fill_start));
  const Figures alone = time_runs(runs, [&] { feed_answer(alone_store); });
  const Figures beside = time_runs(runs, [&] { feed_answer(beside_store); });
  print("10-turn thread alone", alone);
  const std::string beside_label = "10-turn thread beside " + std::to_string(other_threads * 10) + " turns";
  print(beside_label.c_str(), beside);
  std::printf("ratio beside/alone: best %.2f, median %.2f (goal <= 2)\n", beside.best / alone.best,
              beside.median / alone.median);
  return 0;
}
