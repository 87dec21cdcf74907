// A long thread's load in the browser edition's history database against the
// same load in the core's brain store. The core's store is filled with the
// thread (bench/brain_bench_store.h); the core's answer for it (what
// vantor_desktop_brain_load_thread sends the window) is handed to the page's
// side, which saves it into a history file of its own and then loads that
// file's index in a node child (bench/browser-history/history_load.ts, run by
// the front end's vite-node): the file's bytes into memory, the schema and
// integrity check, the threads with their turns, raw events and observations
// as the page's records.
//
// The two run in turn (core, page, core, page, ...). The core's side is timed
// in-process through its one store object (as the app keeps it): a read
// connection and the thread's answer text. The page's side is timed in its
// child: its first load (the engine already loaded) and the best of the loads
// after it. Each pair gives a ratio page/core; the load average is printed
// before and after.
//
//   browser_history_load_bench [turns=2000] [pairs=9] [frontend]
// `frontend` defaults to the front end beside the build folder this program is in.
#include <sys/wait.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "brain/thread_load.h"
#include "brain_bench_store.h"
#include "paths/brain_paths.h"
#include "spread.h"
#include "support/json.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using quorvex::bench::fail;
using quorvex::bench::Spread;
using quorvex::bench::spread_of;
constexpr char kThreadId[] = "thread-bench";

double load_average() {
  double load = 0;
  return getloadavg(&load, 1) == 1 ? load : -1;
}

std::string core_answer(quorvex::brain::HistoryStore& store) {
  auto db = store.reader();
  if (!db.ok()) fail("reader: " + db.error());
  auto text = quorvex::brain::load_thread_text(*db, kThreadId);
  if (!text.ok()) fail("thread load failed: " + text.error());
  return std::move(text).value();
}

// Runs the page's side in a child and gives its standard output.
std::string run_page_side(const fs::path& frontend, const std::vector<std::string>& args) {
  int out[2];
  if (pipe(out) != 0) fail("pipe failed");
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    if (chdir(frontend.c_str()) != 0) std::_Exit(126);
    const std::string runner = (frontend / "node_modules/.bin/vite-node").string();
    const std::string script = (frontend.parent_path() / "bench/browser-history/history_load.ts").string();
    std::vector<char*> argv{const_cast<char*>(runner.c_str()), const_cast<char*>(script.c_str())};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(runner.c_str(), argv.data());
    std::_Exit(127);
  }
  close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("the page's side failed (status " + std::to_string(status) + ")");
  return text;
}

// The last line of the child's output, read as JSON.
quorvex::Json last_json_line(const std::string& text) {
  const auto end = text.find_last_not_of('\n');
  const auto start = text.rfind('\n', end);
  return quorvex::Json::parse(text.substr(start == std::string::npos ? 0 : start + 1, end + 1));
}

void print(const char* what, Spread figures) {
  std::printf("%-44s min %8.1f   median %8.1f   max %8.1f ms\n", what, figures.min, figures.median, figures.max);
}

void print_ratio(const char* what, Spread ratio) {
  std::printf("%-44s min %8.2f   median %8.2f   max %8.2f\n", what, ratio.min, ratio.median, ratio.max);
}

}  // namespace

int main(int argc, char** argv) {
  const int turns = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int pairs = argc > 2 ? std::atoi(argv[2]) : 9;
  const fs::path frontend = argc > 3 ? fs::path(argv[3])
                                     : fs::weakly_canonical(fs::absolute(argv[0])).parent_path().parent_path().parent_path() / "frontend";
  quorvex::testing::TempDir dir;

  const auto store_file = dir.path() / "core" / std::string(quorvex::paths::kBrainFileName);
  quorvex::bench::fill_bench_store(store_file, kThreadId, turns, 0);
  auto store = quorvex::bench::open_bench_store(store_file);
  const std::string answer = core_answer(*store);
  const auto thread_json = dir.path() / "thread.json";
  std::ofstream(thread_json, std::ios::binary) << answer;
  const auto history_file = dir.path() / "workspace-history.sqlite";
  const auto prepared = last_json_line(run_page_side(frontend, {"prepare", thread_json.string(), history_file.string()}));
  std::printf("%d turns; core answer %zu bytes; history file %lld bytes, %lld raw events, %lld observations\n", turns,
              answer.size(), static_cast<long long>(fs::file_size(history_file)), prepared.value("events", 0LL),
              prepared.value("observations", 0LL));

  std::vector<double> core_ms;
  std::vector<double> page_first_ms;
  std::vector<double> page_best_ms;
  std::vector<double> first_ratio;
  std::vector<double> best_ratio;
  const double load_before = load_average();
  for (int pair = 0; pair < pairs; ++pair) {
    const auto start = Clock::now();
    const std::size_t bytes = core_answer(*store).size();
    core_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (bytes != answer.size()) fail("the core's answer changed");
    const auto page = last_json_line(run_page_side(frontend, {"load", history_file.string(), "5"}));
    if (page.value("turns", 0) != turns) fail("the page's side loaded " + std::to_string(page.value("turns", 0)) + " turns");
    page_first_ms.push_back(page.value("firstMs", 0.0));
    page_best_ms.push_back(page.value("bestMs", 0.0));
    first_ratio.push_back(page_first_ms.back() / core_ms.back());
    best_ratio.push_back(page_best_ms.back() / core_ms.back());
  }
  std::printf("load average before %.2f, after %.2f\n", load_before, load_average());
  print("core: read connection + thread answer text", spread_of(core_ms));
  print("page: first load of the index", spread_of(page_first_ms));
  print("page: best of the next loads", spread_of(page_best_ms));
  print_ratio("ratio page first / core over the pairs", spread_of(first_ratio));
  print_ratio("ratio page best / core over the pairs", spread_of(best_ratio));
  return 0;
}
