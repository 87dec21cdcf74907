// Loads the conversation feed of one long thread (turns with tool calls and
// observations) through the store's API, and reads the same rows of the feed
// view with the sqlite3 command-line shell from the same file in the same run.
// Prints the best wall time of each side and the ratio ours/shell (goal: <= 1.5).
//
//   brain_feed_load_bench [turns=5000] [runs=5] [store_file]
// With a store file that already holds the thread, the fill is skipped.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "brain/brain_open.h"
#include "brain/conversation_feed.h"
#include "brain/turn_upsert.h"
#include "testing/brain_turn_fixture.h"
#include "testing/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kThreadId[] = "thread-bench";

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One run of the shell, its output thrown away; the wall time from fork to exit.
double shell_run(const std::filesystem::path& store, const std::string& sql) {
  std::fflush(stdout);
  const auto start = Clock::now();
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
    std::fprintf(stderr, "sqlite3 failed (status %d); is the sqlite3 shell installed?\n", status);
    std::exit(1);
  }
  return seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
  const long turns = argc > 1 ? std::atol(argv[1]) : 5000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  quorvex::testing::TempDir dir;
  const std::filesystem::path store =
      argc > 3 ? std::filesystem::path(argv[3]) : dir.path() / "workspace-history.sqlite";

  if (!std::filesystem::exists(store)) {
    const auto fill_start = Clock::now();
    for (long index = 0; index < turns; ++index) {
      auto stored =
          quorvex::brain::upsert_brain_turn(store, kThreadId, quorvex::testing::sample_tool_turn(index));
      if (!stored) {
        std::fprintf(stderr, "upsert failed: %s\n", stored.error().c_str());
        return 1;
      }
    }
    std::printf("stored %ld turns in %.2f s\n", turns, seconds_since(fill_start));
  }

  std::size_t items = 0;
  double ours = 1e9;
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    auto feed = quorvex::brain::load_conversation_feed(store, kThreadId);
    const double took = seconds_since(start);
    if (!feed) {
      std::fprintf(stderr, "feed load failed: %s\n", feed.error().c_str());
      return 1;
    }
    items = feed->size();
    ours = std::min(ours, took);
  }

  const std::string sql = std::string("SELECT * FROM conversation_feed_ui_v1 WHERE thread_id = '") + kThreadId +
                          "' ORDER BY turn_index ASC, event_index ASC;";
  double shell = 1e9;
  for (int run = 0; run < runs; ++run) shell = std::min(shell, shell_run(store, sql));

  std::printf("feed items: %zu\n", items);
  std::printf("ours (load_conversation_feed): %.1f ms\n", ours * 1000);
  std::printf("sqlite3 shell (same view rows): %.1f ms\n", shell * 1000);
  std::printf("ratio ours/shell: %.2f (goal <= 1.5)\n", ours / shell);
  return 0;
}
