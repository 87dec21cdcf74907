// What the once-per-process vetting of a workspace brain store costs on a large store: fills a
// store with turns shaped as the turn loop stores them until it reaches the size asked for, then
// times the check the vetting runs (sqlite::check_store_file, PRAGMA quick_check) and, for
// comparison, a full PRAGMA integrity_check. Prints the best wall time of each (the file in the
// page cache, as it is right after the app wrote it).
//
//   brain_store_check_bench [megabytes=100] [runs=3] [store_file]
// With a store file that already exists, the fill is skipped.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "brain/history_store.h"
#include "brain/thread_writer.h"
#include "paths/brain_paths.h"
#include "sqlite/sqlite.h"
#include "sqlite/store_file_check.h"
#include "testing/brain_turn_fixture.h"
#include "testing/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kThreadId[] = "thread-bench";

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Turns written in one transaction until the file holds `megabytes`; the number of turns.
long fill(const std::filesystem::path& store, long megabytes) {
  auto object = quorvex::brain::HistoryStore::open(store);
  if (!object.ok()) {
    std::fprintf(stderr, "open failed: %s\n", object.error().c_str());
    std::exit(1);
  }
  auto db = (*object)->writer();
  if (!db.ok()) {
    std::fprintf(stderr, "open failed: %s\n", db.error().c_str());
    std::exit(1);
  }
  quorvex::sqlite::Transaction transaction(*db, quorvex::sqlite::TransactionMode::kImmediate);
  auto st = quorvex::brain::write_thread_row(*db, {{"id", kThreadId}, {"title", "Bench"}});
  long turns = 0;
  const long target = megabytes * 1024 * 1024;
  while (st.ok()) {
    const auto turn = quorvex::testing::sample_tool_turn(turns);
    st = quorvex::brain::write_turn(*db, kThreadId, turn["id"].get<std::string>(), turns, turn, std::nullopt);
    ++turns;
    if (turns % 500 == 0) {
      auto pages = db->query_int("PRAGMA page_count");
      auto page_size = db->query_int("PRAGMA page_size");
      if (pages.ok() && page_size.ok() && *pages * *page_size >= target) break;
    }
  }
  if (st.ok()) st = transaction.commit();
  if (!st.ok()) {
    std::fprintf(stderr, "fill failed: %s\n", st.error().c_str());
    std::exit(1);
  }
  return turns;
}

double best_of(int runs, const std::function<void()>& run) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    run();
    best = std::min(best, seconds_since(start));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const long megabytes = argc > 1 ? std::atol(argv[1]) : 100;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  quorvex::testing::TempDir dir;
  const std::filesystem::path store =
      argc > 3 ? std::filesystem::path(argv[3]) : dir.path() / std::string(quorvex::paths::kBrainFileName);
  if (!std::filesystem::exists(store)) {
    const auto start = Clock::now();
    const long turns = fill(store, megabytes);
    std::printf("filled %ld turns in %.1f s\n", turns, seconds_since(start));
  }
  std::printf("store: %.1f MB\n", static_cast<double>(std::filesystem::file_size(store)) / (1024 * 1024));

  const double quick = best_of(runs, [&] {
    const auto check = quorvex::sqlite::check_store_file(store, 5000);
    if (check.health != quorvex::sqlite::FileHealth::kSound) {
      std::fprintf(stderr, "check found the store unsound: %s\n", check.reason.c_str());
      std::exit(1);
    }
  });
  const double full = best_of(runs, [&] {
    auto db = quorvex::sqlite::Connection::open(store, quorvex::sqlite::OpenOptions{false, false, false, 5000});
    if (!db.ok() || !db->query_int("SELECT COUNT(*) FROM pragma_integrity_check").ok()) std::exit(1);
  });
  std::printf("vetting check (quick_check): %.0f ms\n", quick * 1000);
  std::printf("full integrity_check: %.0f ms\n", full * 1000);
  return 0;
}
