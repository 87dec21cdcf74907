// The folder tree watcher (inotify):
//
//   latency  from the start of a write to an existing file until its modify event reaches the sink,
//            over `writes` writes, each to another file of the tree (so a late second modify of one
//            write is never taken for the next); median, 90th percentile and worst, in microseconds
//   start    TreeWatcher::start on a tree of `folders` folders (every folder watched when it returns),
//            and the stop that follows; median and best of `runs`, in milliseconds
//   removal  the whole tree of `folders` folders removed while watched (as `rm -r`), until the removal
//            of its last top folder reaches the sink; in milliseconds, with the watcher thread's CPU time
//
//   tree_watcher_bench [writes=200] [folders=5000] [runs=5]
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/tree_watcher.h"
#include "testing/temp_dir.h"

namespace {

using namespace quorvex;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// When the first modify of each path reached the sink.
class ModifyTimes {
 public:
  platform::TreeWatcher::Sink sink() {
    return [this](FsEvent event) {
      if (event.kind != FsEventKind::kModify) return;
      const auto now = Clock::now();
      std::lock_guard<std::mutex> lock(mutex_);
      arrived_.emplace(event.paths.front(), now);
      changed_.notify_all();
    };
  }
  bool wait(const fs::path& path, Clock::time_point* at) {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool came =
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return arrived_.count(path) > 0; });
    if (came) *at = arrived_.at(path);
    return came;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<fs::path, Clock::time_point> arrived_;
};

double percentile(std::vector<double> values, double share) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

bool write_text(const fs::path& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written;
}

int latency(int writes) {
  testing::TempDir tree;
  std::vector<fs::path> files;
  for (int i = 0; i < writes; ++i) {
    files.push_back(tree.path() / ("file-" + std::to_string(i) + ".txt"));
    if (FILE* made = std::fopen(files.back().c_str(), "w")) std::fclose(made);
  }
  ModifyTimes times;
  auto started = platform::TreeWatcher::start(tree.path(), times.sink());
  if (!started.ok()) {
    std::fprintf(stderr, "start failed: %s\n", started.error().c_str());
    return 1;
  }
  std::vector<double> micros;
  for (const fs::path& file : files) {
    const auto before = Clock::now();
    if (!write_text(file, "a saved line\n")) return 1;
    Clock::time_point arrived;
    if (!times.wait(file, &arrived)) {
      std::fprintf(stderr, "no modify for %s\n", file.c_str());
      return 1;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(arrived - before).count());
  }
  std::printf("latency, %d writes: median %.0f us, p90 %.0f us, worst %.0f us\n", writes,
              percentile(micros, 0.5), percentile(micros, 0.9), percentile(micros, 1.0));
  return 0;
}

// `folders` folders: 50 at the top, the rest spread below them two levels deep.
void make_tree(const fs::path& root, int folders) {
  int made = 0;
  for (int top = 0; made < folders; ++top) {
    const fs::path upper = root / ("pkg-" + std::to_string(top));
    fs::create_directory(upper);
    ++made;
    for (int mid = 0; mid < 10 && made < folders; ++mid) {
      const fs::path middle = upper / ("mod-" + std::to_string(mid));
      fs::create_directory(middle);
      ++made;
      for (int leaf = 0; leaf < 9 && made < folders; ++leaf, ++made) {
        fs::create_directory(middle / ("part-" + std::to_string(leaf)));
      }
    }
  }
}

int start_cost(int folders, int runs) {
  testing::TempDir tree;
  make_tree(tree.path(), folders);
  std::vector<double> start_ms;
  std::vector<double> stop_ms;
  for (int run = 0; run < runs; ++run) {
    const auto before = Clock::now();
    auto started = platform::TreeWatcher::start(tree.path(), [](FsEvent) {});
    const auto after = Clock::now();
    if (!started.ok()) {
      std::fprintf(stderr, "start failed: %s\n", started.error().c_str());
      return 1;
    }
    started.value().reset();
    const auto stopped = Clock::now();
    start_ms.push_back(std::chrono::duration<double, std::milli>(after - before).count());
    stop_ms.push_back(std::chrono::duration<double, std::milli>(stopped - after).count());
  }
  std::printf("start, %d folders (%d watched): median %.1f ms, best %.1f ms; stop: median %.1f ms\n", folders,
              folders + 1, percentile(start_ms, 0.5), percentile(start_ms, 0.0), percentile(stop_ms, 0.5));
  return 0;
}

double thread_cpu_ms(pthread_t thread) {
  clockid_t clock;
  timespec used{};
  if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &used) != 0) return -1;
  return static_cast<double>(used.tv_sec) * 1e3 + static_cast<double>(used.tv_nsec) / 1e6;
}

int removal(int folders) {
  testing::TempDir tree;
  make_tree(tree.path(), folders);
  std::vector<fs::path> tops;
  for (const auto& entry : fs::directory_iterator(tree.path())) tops.push_back(entry.path());
  std::sort(tops.begin(), tops.end());

  std::mutex mutex;
  std::condition_variable changed;
  std::map<fs::path, Clock::time_point> removed;
  bool lost = false;  // the kernel's queue overflowed: the watcher fell behind
  pthread_t watcher_thread{};
  auto started = platform::TreeWatcher::start(tree.path(), [&](FsEvent event) {
    if (event.kind != FsEventKind::kRemove && event.kind != FsEventKind::kRescan) return;
    const auto now = Clock::now();
    std::lock_guard<std::mutex> lock(mutex);
    watcher_thread = pthread_self();
    if (event.kind == FsEventKind::kRescan) lost = true;
    removed.emplace(event.paths.front(), now);
    changed.notify_all();
  });
  if (!started.ok()) {
    std::fprintf(stderr, "start failed: %s\n", started.error().c_str());
    return 1;
  }
  const auto before = Clock::now();
  for (const fs::path& top : tops) fs::remove_all(top);
  const auto removed_on_disk = Clock::now();
  std::unique_lock<std::mutex> lock(mutex);
  if (!changed.wait_for(lock, std::chrono::minutes(5), [&] {
        return lost || std::all_of(tops.begin(), tops.end(),
                                   [&](const fs::path& top) { return removed.count(top) > 0; });
      })) {
    std::fprintf(stderr, "not every removal was reported\n");
    return 1;
  }
  if (lost) {
    std::printf("removal, %d folders: the watcher fell behind, the kernel's queue overflowed (rescan)\n",
                folders);
    return 0;
  }
  Clock::time_point last = before;
  for (const fs::path& top : tops) last = std::max(last, removed.at(top));
  std::printf(
      "removal, %d folders: on disk %.0f ms, last event %.0f ms after the start, "
      "watcher thread CPU %.0f ms\n",
      folders, std::chrono::duration<double, std::milli>(removed_on_disk - before).count(),
      std::chrono::duration<double, std::milli>(last - before).count(), thread_cpu_ms(watcher_thread));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int writes = argc > 1 ? std::atoi(argv[1]) : 200;
  const int folders = argc > 2 ? std::atoi(argv[2]) : 5000;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
  if (writes < 1 || folders < 0 || runs < 1) {
    std::fprintf(stderr, "usage: tree_watcher_bench [writes=200] [folders=5000] [runs=5]\n");
    return 2;
  }
  if (const int failed = latency(writes)) return failed;
  if (const int failed = start_cost(folders, runs)) return failed;
  return removal(folders);
}
