// One file changed on disk until its index row is current again, through the whole road a window
// has: the folder tree watcher (inotify) reports the write, the workspace change handler gathers
// its batch (it waits for a quiet gap of workspace::kBatchGap after the last report) and reindexes
// the path under the workspace's index lock. The bench polls the row's content fingerprint on its
// own read connection every 200 microseconds.
//
//   workspace_remint_latency_bench [files=2000] [changes=60]
//
// Prints the median, 90th percentile and worst over `changes` edits, each to another file, with
// the batch gap beside them (the part of the latency that is waiting on purpose).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/tree_watcher.h"
#include "sqlite/sqlite.h"
#include "testing/temp_dir.h"
#include "workspace/file_mutations.h"
#include "workspace/index_build.h"
#include "workspace/workspace_change_handler.h"

namespace {

using namespace quorvex;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void write_file(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

std::string source_text(int file, int version) {
  return "import { helper" + std::to_string(file % 50) + " } from './helper" + std::to_string(file % 50) +
         "';\nexport function handler" + std::to_string(file) + "() {\n  return helper" +
         std::to_string(file % 50) + "(" + std::to_string(version) + ");\n}\n";
}

std::string fingerprint(sqlite::Connection& db, const std::string& path) {
  auto statement = db.prepare("SELECT content_fingerprint FROM workspace_source_files WHERE path = ?1");
  if (!statement.ok()) return {};
  if (!statement->bind(1, path).ok()) return {};
  auto row = statement->step();
  if (!row.ok() || !*row) return {};
  return statement->column_text(0);
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int changes = argc > 2 ? std::atoi(argv[2]) : 60;
  quorvex::testing::TempDir home;
  const fs::path root = fs::canonical(home.path()) / "ws";
  for (int i = 0; i < files; ++i) {
    write_file(root / ("pkg" + std::to_string(i % 40)) / ("file" + std::to_string(i) + ".ts"), source_text(i, 0));
  }

  workspace::WorkspaceChangeServices services;
  services.app = ports::AppPaths{home.path() / "data", home.path() / "cache", home.path() / "config", {}};
  services.index_locks = std::make_shared<workspace::WorkspaceIndexLocks>();
  services.generations = std::make_shared<workspace::TreeGenerations>();
  services.attribution = std::make_shared<workspace::EditAttribution>();
  auto store = workspace::index_store_file(services.app, root);
  if (!store.ok()) return std::fprintf(stderr, "store: %s\n", store.error().c_str()), 1;
  if (Status built = workspace::ensure_workspace_index(root, *store); !built.ok()) {
    return std::fprintf(stderr, "index: %s\n", built.error().c_str()), 1;
  }

  auto handler = workspace::WorkspaceChangeHandler::start(root, services);
  workspace::WorkspaceChangeHandler* reports_to = handler.get();
  auto watcher = platform::TreeWatcher::start(root, [reports_to](FsEvent event) { reports_to->post(std::move(event)); });
  if (!watcher.ok()) return std::fprintf(stderr, "watcher: %s\n", watcher.error().c_str()), 1;

  auto db = sqlite::Connection::open(*store);
  if (!db.ok()) return std::fprintf(stderr, "open: %s\n", db.error().c_str()), 1;
  std::vector<double> latencies_ms;
  for (int change = 0; change < changes; ++change) {
    const int file = (change * 37) % files;
    const std::string relative = "pkg" + std::to_string(file % 40) + "/file" + std::to_string(file) + ".ts";
    const std::string before = fingerprint(*db, "/" + relative);
    const auto start = Clock::now();
    write_file(root / relative, source_text(file, change + 1));
    const auto deadline = start + std::chrono::seconds(10);
    while (fingerprint(*db, "/" + relative) == before && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (Clock::now() >= deadline) return std::fprintf(stderr, "row of %s never changed\n", relative.c_str()), 1;
    latencies_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the next edit starts a batch of its own
  }
  std::printf("files %d, changes %d: change on disk to current row, median %.1f ms, p90 %.1f ms, worst %.1f ms "
              "(batch gap %lld ms)\n",
              files, changes, percentile(latencies_ms, 0.5), percentile(latencies_ms, 0.9),
              *std::max_element(latencies_ms.begin(), latencies_ms.end()),
              static_cast<long long>(workspace::kBatchGap.count()));
  return 0;
}
