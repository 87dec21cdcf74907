#include "workspace/parallel_ignore_walk.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "paths/path_rules.h"

namespace quorvex::workspace {
namespace fs = std::filesystem;
namespace {

// The rule levels that hold inside one folder, the root level first: those of
// the folder above it and, when it has a ".gitignore" of its own, its own level.
// Folders without their own rules share their parent's.
struct FolderLevels {
  std::vector<const IgnoreLevel*> levels;
  std::optional<IgnoreLevel> own;
  std::shared_ptr<const FolderLevels> above;  // keeps the levels pointed at alive
};

struct FolderJob {
  fs::path folder;
  std::string prefix;  // relative to the root
  std::shared_ptr<const FolderLevels> levels;
};

// The levels inside a folder the walk enters below `above`.
std::shared_ptr<const FolderLevels> levels_inside(const std::shared_ptr<const FolderLevels>& above,
                                                  const fs::path& folder, const std::string& relative) {
  std::optional<GitignoreMatcher> rules = load_dir_gitignore(folder);
  if (!rules) return above;
  auto inside = std::make_shared<FolderLevels>();
  // The ignore tests read a "\" in a path as "/"; a level's folder is spelled so too.
  inside->own = IgnoreLevel{relative.find('\\') == std::string::npos ? relative : paths::forward_slashes(relative),
                            std::move(rules)};
  inside->levels = above->levels;
  inside->levels.push_back(&*inside->own);
  inside->above = above;
  return inside;
}

class ParallelWalk {
 public:
  ParallelWalk(const ParallelWalkVisitor& visit, WalkFailureText failure_text)
      : visit_(visit), failure_text_(failure_text) {}

  Status run(FolderJob first, std::size_t threads) {
    queue_.push_back(std::move(first));
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (std::size_t thread = 1; thread < threads; ++thread) {
      try {
        helpers.emplace_back([this, thread] { work(thread); });
      } catch (const std::system_error&) {
        break;  // no more threads to be had: the ones running do the walk
      }
    }
    work(0);
    for (std::thread& helper : helpers) helper.join();
    if (failure_) return std::move(failure_->second);
    return {};
  }

 private:
  // Takes folders until the queue is empty and no folder is being listed (which could queue more).
  void work(std::size_t thread) {
    std::vector<FolderJob> found;
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return !queue_.empty() || listing_ == 0; });
      if (queue_.empty()) return;
      FolderJob job = std::move(queue_.back());
      queue_.pop_back();
      // Everything below a folder comes after it: a failure before it is answered whatever is there.
      const bool needed = !failure_ || walk_order_before(job.prefix, failure_->first);
      ++listing_;
      lock.unlock();
      if (needed) list_folder_or_fail(job, thread, found);
      lock.lock();
      --listing_;
      const std::size_t queued = found.size();
      for (FolderJob& folder : found) queue_.push_back(std::move(folder));
      found.clear();
      if (queue_.empty() && listing_ == 0) {
        wake_.notify_all();  // the walk is done: every waiting thread returns
      } else {
        // This thread takes one of them itself.
        for (std::size_t woken = 1; woken < queued; ++woken) wake_.notify_one();
      }
    }
  }

  // An exception (no memory left) fails the walk like any other failure instead of ending the thread.
  void list_folder_or_fail(const FolderJob& job, std::size_t thread, std::vector<FolderJob>& found) {
    try {
      list_folder(job, thread, found);
    } catch (const std::exception& error) {
      fail(job.prefix, Err(error.what()));
    }
  }

  void list_folder(const FolderJob& job, std::size_t thread, std::vector<FolderJob>& found) {
    std::error_code error;
    fs::directory_iterator it(job.folder, error);
    if (error) return fail(job.prefix, Err(failure_text_(error, job.folder)));
    std::string relative;  // one buffer for the relative paths of this folder's entries
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
      if (error) break;
      const fs::directory_entry& entry = *it;
      const std::string& full = entry.path().native();
      const std::string_view name = std::string_view(full).substr(full.rfind('/') + 1);
      relative.assign(job.prefix);
      if (!relative.empty()) relative += '/';
      relative += name;
      if (failed_.load(std::memory_order_relaxed) && !before_failure(relative)) continue;
      const fs::file_type type = listed_entry_type(entry, error);
      if (error) {
        fail(relative, Err(failure_text_(error, entry.path())));
        error.clear();
        continue;
      }
      const bool is_folder = type == fs::file_type::directory;
      if (is_ignored_walk_entry(job.levels->levels, relative, name, is_folder)) continue;
      auto step = visit_(IgnoreWalkEntry{entry.path(), relative, name, type}, thread);
      if (!step.ok()) {
        fail(relative, Err(step));
        continue;
      }
      if (*step != WalkStep::kDescend || !is_folder) continue;
      found.push_back(FolderJob{entry.path(), relative, levels_inside(job.levels, entry.path(), relative)});
    }
    if (error) fail(job.prefix, Err(failure_text_(error, job.folder)));
  }

  bool before_failure(std::string_view path) {
    std::lock_guard lock(mutex_);
    return !failure_ || walk_order_before(path, failure_->first);
  }

  // Keeps the failure first in walk order.
  void fail(const std::string& path, Status failure) {
    std::lock_guard lock(mutex_);
    if (failure_ && !walk_order_before(path, failure_->first)) return;
    failure_.emplace(path, std::move(failure));
    failed_.store(true, std::memory_order_relaxed);
  }

  const ParallelWalkVisitor& visit_;
  const WalkFailureText failure_text_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<FolderJob> queue_;  // taken from the back: the walk goes deep first and holds few folders
  std::size_t listing_ = 0;       // folders taken and not yet done
  std::optional<std::pair<std::string, Status>> failure_;
  std::atomic<bool> failed_{false};
};

}  // namespace

Status walk_ignore_aware_parallel(const fs::path& folder, std::string_view prefix, const WorkspaceIgnore& ignore,
                                  const ParallelWalkVisitor& visit, WalkFailureText failure_text,
                                  std::size_t threads) {
  auto root_levels = std::make_shared<FolderLevels>();
  for (const IgnoreLevel& level : ignore.levels) root_levels->levels.push_back(&level);
  ParallelWalk walk(visit, failure_text);
  return walk.run(FolderJob{folder, std::string(prefix), std::move(root_levels)}, std::max<std::size_t>(threads, 1));
}

bool walk_order_before(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  std::size_t i = 0;
  // The long common start (the root and shared folders) is skipped eight bytes at a time.
  for (std::uint64_t left = 0, right = 0; i + 8 <= common; i += 8) {
    std::memcpy(&left, a.data() + i, 8);
    std::memcpy(&right, b.data() + i, 8);
    if (left != right) break;
  }
  for (; i < common; ++i) {
    if (a[i] == b[i]) continue;
    const auto rank = [](char c) { return c == '/' ? 0u : static_cast<unsigned char>(c) + 1u; };
    return rank(a[i]) < rank(b[i]);
  }
  return a.size() < b.size();
}

}  // namespace quorvex::workspace
