#include "platform/tree_watcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "testing/child_process.h"
#include "testing/own_binary_child.h"
#include "testing/temp_dir.h"

namespace quorvex::platform {
namespace {

namespace fs = std::filesystem;
using quorvex::testing::TempDir;

// The most any one expected event is waited for; reaching it fails the test, it is never a measure.
constexpr auto kEventWait = std::chrono::seconds(20);

std::string kind_name(FsEventKind kind) {
  switch (kind) {
    case FsEventKind::kCreate: return "create";
    case FsEventKind::kRemove: return "remove";
    case FsEventKind::kModify: return "modify";
    case FsEventKind::kRename: return "rename";
    case FsEventKind::kRescan: return "rescan";
  }
  return "?";
}

std::string describe(const std::vector<FsEvent>& events) {
  std::ostringstream out;
  for (const FsEvent& event : events) {
    out << "\n  " << kind_name(event.kind);
    for (const fs::path& path : event.paths) out << " " << path.string();
  }
  return out.str();
}

using EventTest = std::function<bool(const FsEvent&)>;

EventTest is(FsEventKind kind, std::vector<fs::path> paths) {
  return [kind, paths = std::move(paths)](const FsEvent& event) {
    return event.kind == kind && event.paths == paths;
  };
}

bool mentions(const FsEvent& event, const fs::path& place) {
  for (const fs::path& path : event.paths) {
    const std::string text = path.string();
    const std::string prefix = place.string();
    if (text == prefix || text.rfind(prefix + "/", 0) == 0) return true;
  }
  return false;
}

// Every event the sink received, with bounded waits for the ones a test expects.
class EventLog {
 public:
  TreeWatcher::Sink sink() {
    return [this](FsEvent event) {
      std::lock_guard<std::mutex> lock(mutex_);
      events_.push_back(std::move(event));
      arrived_.notify_all();
    };
  }

  std::size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_.size();
  }

  std::vector<FsEvent> events(std::size_t from = 0) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {events_.begin() + static_cast<std::ptrdiff_t>(std::min(from, events_.size())), events_.end()};
  }

  // Waits until an event at or after index `from` passes `test`; its index, or nothing.
  std::optional<std::size_t> wait_for(const EventTest& test, std::size_t from = 0) const {
    std::unique_lock<std::mutex> lock(mutex_);
    std::optional<std::size_t> found;
    arrived_.wait_for(lock, kEventWait, [&] {
      for (std::size_t i = from; i < events_.size(); ++i) {
        if (test(events_[i])) {
          found = i;
          return true;
        }
      }
      return false;
    });
    return found;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<FsEvent> events_;
};

void write_file(const fs::path& path, const std::string& text, std::ios::openmode mode = std::ios::trunc) {
  std::ofstream out(path, std::ios::binary | mode);
  out << text;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class TreeWatcherTest : public ::testing::Test {
 protected:
  void start() {
    auto started = TreeWatcher::start(root(), log_.sink());
    ASSERT_TRUE(started.ok()) << started.error();
    watcher_ = std::move(started.value());
  }

  const fs::path& root() const { return tree_.path(); }
  const fs::path& outside() const { return outside_.path(); }

  // Makes a new file in the root and waits for its create: every change made before it has then
  // been delivered. Returns the index of that create.
  std::size_t settle() {
    const fs::path marker = root() / ("settled-" + std::to_string(++markers_));
    write_file(marker, "");
    const auto index = log_.wait_for(is(FsEventKind::kCreate, {marker}));
    EXPECT_TRUE(index.has_value()) << "the marker was not reported:" << describe(log_.events());
    return index.value_or(log_.size());
  }

  // The events from `from` on that mention `place` or anything inside it.
  std::vector<FsEvent> events_about(const fs::path& place, std::size_t from = 0) const {
    std::vector<FsEvent> found;
    for (FsEvent& event : log_.events(from)) {
      if (mentions(event, place)) found.push_back(std::move(event));
    }
    return found;
  }

  void expect_event(const EventTest& test, std::size_t from, const std::string& what) {
    EXPECT_TRUE(log_.wait_for(test, from).has_value()) << what << ":" << describe(log_.events(from));
  }

  TempDir tree_;
  TempDir outside_;
  EventLog log_;
  int markers_ = 0;
  std::unique_ptr<TreeWatcher> watcher_;  // stopped before the log and the folders go
};

// ---- Files: create, modify, delete; reads are not reported ------------------------------------------

TEST_F(TreeWatcherTest, FileChangesAreReportedStepByStepAndReadsAreNot) {
  start();
  const fs::path file = root() / "notes.txt";
  struct Step {
    const char* what;
    std::function<void()> act;
    std::optional<FsEventKind> expected;  // nothing: the step must not be reported
  };
  const std::vector<Step> steps = {
      {"create", [&] { write_file(file, "one"); }, FsEventKind::kCreate},
      {"save in place", [&] { write_file(file, "two"); }, FsEventKind::kModify},
      {"append", [&] { write_file(file, " more", std::ios::app); }, FsEventKind::kModify},
      {"read", [&] { EXPECT_EQ(read_file(file), "two more"); }, std::nullopt},
      {"list the folder",
       [&] {
         for (const auto& entry : fs::directory_iterator(root())) (void)entry;
       },
       std::nullopt},
      {"change permissions", [&] { fs::permissions(file, fs::perms::owner_read); }, FsEventKind::kModify},
      {"touch", [&] { fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(1)); },
       FsEventKind::kModify},
      {"delete", [&] { fs::remove(file); }, FsEventKind::kRemove},
  };
  for (const Step& step : steps) {
    const std::size_t from = settle();
    step.act();
    if (step.expected) {
      expect_event(is(*step.expected, {file}), from, step.what);
    } else {
      settle();
      const auto reported = events_about(file, from);
      EXPECT_TRUE(reported.empty()) << step.what << ":" << describe(reported);
    }
  }
  const auto about_file = events_about(file);
  ASSERT_FALSE(about_file.empty());
  EXPECT_EQ(about_file.front().kind, FsEventKind::kCreate) << describe(about_file);
  EXPECT_EQ(about_file.back().kind, FsEventKind::kRemove) << describe(about_file);
}

// ---- Folders: a new folder is watched, and what it held before its watch is reported ---------------

TEST_F(TreeWatcherTest, NewFoldersAreWatchedAndTheirFirstEntriesReported) {
  start();
  const fs::path deep = root() / "a" / "b" / "c";
  fs::create_directories(deep);
  write_file(deep / "early.txt", "made at once");
  for (const fs::path& path : {root() / "a", root() / "a" / "b", deep, deep / "early.txt"}) {
    expect_event(is(FsEventKind::kCreate, {path}), 0, "create of " + path.string());
  }

  const std::size_t from = settle();
  write_file(deep / "late.txt", "made later");
  expect_event(is(FsEventKind::kCreate, {deep / "late.txt"}), from, "create in the new folder");
  expect_event(is(FsEventKind::kModify, {deep / "late.txt"}), from, "write in the new folder");

  const std::size_t before_removal = settle();
  fs::remove_all(root() / "a");
  expect_event(is(FsEventKind::kRemove, {root() / "a"}), before_removal, "removal of the folder");
  // A folder of the same name made again is watched afresh.
  fs::create_directories(root() / "a");
  write_file(root() / "a" / "again.txt", "");
  expect_event(is(FsEventKind::kCreate, {root() / "a" / "again.txt"}), before_removal, "create in the new a");
}

TEST_F(TreeWatcherTest, FoldersPresentAtStartAreWatched) {
  fs::create_directories(root() / "x" / "y");
  start();
  write_file(root() / "x" / "y" / "f.txt", "");
  expect_event(is(FsEventKind::kCreate, {root() / "x" / "y" / "f.txt"}), 0, "create two folders down");
  EXPECT_TRUE(is(FsEventKind::kCreate, {root() / "x" / "y" / "f.txt"})(log_.events().front()))
      << "nothing is reported for the start:" << describe(log_.events());
}

// ---- Renames inside the tree --------------------------------------------------------------------------

TEST_F(TreeWatcherTest, RenamesInsideTheTreeCarryBothPaths) {
  fs::create_directories(root() / "src" / "deep");
  write_file(root() / "src" / "deep" / "f.txt", "f");
  write_file(root() / "a.txt", "a");
  write_file(root() / "kept.txt", "old");
  start();

  struct Case {
    const char* what;
    fs::path from;
    fs::path to;
  };
  const std::vector<Case> cases = {
      {"file in its folder", root() / "a.txt", root() / "b.txt"},
      {"file to another folder", root() / "b.txt", root() / "src" / "b.txt"},
      {"folder", root() / "src", root() / "lib"},
  };
  for (const Case& move : cases) {
    const std::size_t from = settle();
    fs::rename(move.from, move.to);
    expect_event(is(FsEventKind::kRename, {move.from, move.to}), from, move.what);
  }

  // A save that writes a new file and renames it over the old one.
  const std::size_t save = settle();
  write_file(root() / "kept.txt.tmp", "new");
  fs::rename(root() / "kept.txt.tmp", root() / "kept.txt");
  expect_event(is(FsEventKind::kRename, {root() / "kept.txt.tmp", root() / "kept.txt"}), save,
               "replacing save");

  // The moved folder is watched under its new path.
  const fs::path moved = root() / "lib" / "deep";
  const std::size_t after = settle();
  write_file(moved / "f.txt", "changed");
  write_file(moved / "new.txt", "");
  fs::create_directory(moved / "sub");
  expect_event(is(FsEventKind::kModify, {moved / "f.txt"}), after, "change in the moved folder");
  expect_event(is(FsEventKind::kCreate, {moved / "new.txt"}), after, "create in the moved folder");
  expect_event(is(FsEventKind::kCreate, {moved / "sub"}), after, "folder in the moved folder");
  const std::size_t sub_made = settle();
  write_file(moved / "sub" / "g.txt", "");
  expect_event(is(FsEventKind::kCreate, {moved / "sub" / "g.txt"}), sub_made, "create in its new folder");

  settle();
  const auto stale = events_about(root() / "src", after);
  EXPECT_TRUE(stale.empty()) << "old paths after the folder moved:" << describe(stale);
}

// ---- Moves out of and into the tree ---------------------------------------------------------------------

TEST_F(TreeWatcherTest, MovesOutOfTheTreeAreRemovesAndMovesInAreCreates) {
  write_file(root() / "leaving.txt", "");
  fs::create_directories(root() / "leaving-dir" / "inner");
  write_file(root() / "leaving-dir" / "inner" / "x.txt", "");
  write_file(outside() / "arriving.txt", "");
  fs::create_directories(outside() / "arriving-dir" / "sub");
  write_file(outside() / "arriving-dir" / "sub" / "y.txt", "");
  start();

  std::size_t from = settle();
  fs::rename(root() / "leaving.txt", outside() / "leaving.txt");
  expect_event(is(FsEventKind::kRemove, {root() / "leaving.txt"}), from, "file moved out");

  from = settle();
  fs::rename(root() / "leaving-dir", outside() / "leaving-dir");
  expect_event(is(FsEventKind::kRemove, {root() / "leaving-dir"}), from, "folder moved out");
  const std::size_t gone = log_.size();
  write_file(outside() / "leaving-dir" / "inner" / "x.txt", "changed outside");
  write_file(outside() / "leaving-dir" / "new.txt", "");

  from = settle();
  fs::rename(outside() / "arriving.txt", root() / "arriving.txt");
  expect_event(is(FsEventKind::kCreate, {root() / "arriving.txt"}), from, "file moved in");

  from = settle();
  const fs::path arrived = root() / "arriving-dir";
  fs::rename(outside() / "arriving-dir", arrived);
  for (const fs::path& path : {arrived, arrived / "sub", arrived / "sub" / "y.txt"}) {
    expect_event(is(FsEventKind::kCreate, {path}), from, "moved in: " + path.string());
  }
  from = settle();
  write_file(arrived / "sub" / "z.txt", "");
  expect_event(is(FsEventKind::kCreate, {arrived / "sub" / "z.txt"}), from, "create in the folder moved in");

  settle();
  const auto left = events_about(root() / "leaving-dir", gone);
  EXPECT_TRUE(left.empty()) << "the folder moved out is still watched:" << describe(left);
  const auto beyond = events_about(outside());
  EXPECT_TRUE(beyond.empty()) << describe(beyond);
}

// ---- Symbolic links are entries, never followed -----------------------------------------------------------

TEST_F(TreeWatcherTest, LinksToFoldersAreEntriesAndNotFollowed) {
  fs::create_directories(outside() / "target");
  fs::create_directory_symlink(outside() / "target", root() / "link-at-start");
  start();

  std::size_t from = settle();
  fs::create_directory_symlink(outside() / "target", root() / "link-later");
  expect_event(is(FsEventKind::kCreate, {root() / "link-later"}), from, "link made");

  // A folder moved in with a link inside: the link is reported, its target is not walked.
  fs::create_directories(outside() / "carrier");
  fs::create_directory_symlink(outside() / "target", outside() / "carrier" / "inner-link");
  write_file(outside() / "target" / "before.txt", "");
  from = settle();
  fs::rename(outside() / "carrier", root() / "carrier");
  expect_event(is(FsEventKind::kCreate, {root() / "carrier" / "inner-link"}), from,
               "link inside a moved folder");

  from = settle();
  write_file(outside() / "target" / "through-link.txt", "");
  settle();
  for (const fs::path& link :
       {root() / "link-at-start", root() / "link-later", root() / "carrier" / "inner-link"}) {
    const auto through = events_about(link, from);
    EXPECT_TRUE(through.empty()) << link << " was followed:" << describe(through);
  }
  const auto walked = events_about(root() / "carrier" / "inner-link" / "before.txt");
  EXPECT_TRUE(walked.empty()) << describe(walked);
}

// ---- Start
// ---------------------------------------------------------------------------------------------------

TEST_F(TreeWatcherTest, StartRefusesWhatIsNotAFolder) {
  write_file(root() / "file.txt", "");
  fs::create_symlink(root() / "missing", root() / "dangling");
  for (const fs::path& bad : {root() / "missing", root() / "file.txt", root() / "dangling"}) {
    auto started = TreeWatcher::start(bad, [](FsEvent) {});
    ASSERT_FALSE(started.ok()) << bad;
    EXPECT_NE(started.error().find(bad.string()), std::string::npos) << started.error();
  }
}

TEST_F(TreeWatcherTest, ARootGivenWithATrailingSlashReportsPlainPaths) {
  auto started = TreeWatcher::start(root().string() + "/", log_.sink());
  ASSERT_TRUE(started.ok()) << started.error();
  watcher_ = std::move(started.value());
  EXPECT_EQ(watcher_->root(), root());
  write_file(root() / "f.txt", "");
  expect_event(is(FsEventKind::kCreate, {root() / "f.txt"}), 0, "create under the root");
}

// ---- The root itself goes
// -------------------------------------------------------------------------------------

TEST(TreeWatcherRoot, ARootRemovedOrMovedAwayIsReportedOnceAndWatchingEnds) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& root, const fs::path& elsewhere)> act;
  };
  const std::vector<Case> cases = {
      {"removed", [](const fs::path& root, const fs::path&) { fs::remove_all(root); }},
      {"moved away", [](const fs::path& root, const fs::path& elsewhere) { fs::rename(root, elsewhere); }},
  };
  for (const Case& gone : cases) {
    TempDir parent;
    const fs::path root = parent.path() / "root";
    const fs::path elsewhere = parent.path() / "elsewhere";
    fs::create_directories(root / "sub");
    EventLog log;
    auto started = TreeWatcher::start(root, log.sink());
    ASSERT_TRUE(started.ok()) << started.error();
    gone.act(root, elsewhere);
    const auto removed = log.wait_for(is(FsEventKind::kRemove, {root}));
    ASSERT_TRUE(removed.has_value()) << gone.what << ":" << describe(log.events());
    if (fs::exists(elsewhere)) write_file(elsewhere / "sub" / "after.txt", "");
    started.value().reset();  // stops cleanly; nothing is reported for the tree's old paths afterwards
    const auto after = log.events(*removed + 1);
    EXPECT_TRUE(after.empty()) << gone.what << ":" << describe(after);
  }
}

// ---- A failing sink
// ----------------------------------------------------------------------------------------------

TEST_F(TreeWatcherTest, ASinkThatThrowsDoesNotEndTheWatching) {
  bool thrown = false;
  auto started = TreeWatcher::start(root(), [&, sink = log_.sink()](FsEvent event) {
    sink(event);
    if (!thrown) {
      thrown = true;
      throw std::runtime_error("handler failed");
    }
  });
  ASSERT_TRUE(started.ok()) << started.error();
  const std::unique_ptr<TreeWatcher> watcher = std::move(started.value());
  write_file(root() / "first.txt", "");
  expect_event(is(FsEventKind::kCreate, {root() / "first.txt"}), 0, "first");
  write_file(root() / "second.txt", "");
  expect_event(is(FsEventKind::kCreate, {root() / "second.txt"}), 0, "after the failure");
}

TEST_F(TreeWatcherTest, TheFailureOfASinkGoesToTheErrorSink) {
  std::mutex mutex;
  std::vector<std::string> errors;
  std::atomic<bool> thrown{false};
  auto started = TreeWatcher::start(
      root(),
      [&, sink = log_.sink()](FsEvent event) {
        sink(event);
        if (!thrown.exchange(true)) throw std::runtime_error("handler failed");
      },
      [&](const std::string& error) {
        std::lock_guard<std::mutex> lock(mutex);
        errors.push_back(error);
      });
  ASSERT_TRUE(started.ok()) << started.error();
  const std::unique_ptr<TreeWatcher> watcher = std::move(started.value());
  write_file(root() / "first.txt", "");
  expect_event(is(FsEventKind::kCreate, {root() / "first.txt"}), 0, "first");
  write_file(root() / "second.txt", "");
  expect_event(is(FsEventKind::kCreate, {root() / "second.txt"}), 0, "after the failure");
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(errors, std::vector<std::string>{"the change handler failed: handler failed"});
}

// ---- Stop
// ------------------------------------------------------------------------------------------------------

TEST(TreeWatcherStop, StoppingWhileChangesArriveEndsTheSinkCalls) {
  for (int round = 0; round < 10; ++round) {
    TempDir tree;
    std::mutex mutex;
    std::condition_variable first_arrived;
    bool any = false;
    std::atomic<bool> stopped{false};
    std::atomic<int> after_stop{0};
    std::atomic<bool> on_other_thread{true};
    const auto caller = std::this_thread::get_id();
    auto started = TreeWatcher::start(tree.path(), [&](FsEvent) {
      if (stopped.load()) after_stop.fetch_add(1);
      if (std::this_thread::get_id() == caller) on_other_thread = false;
      std::lock_guard<std::mutex> lock(mutex);
      any = true;
      first_arrived.notify_all();
    });
    ASSERT_TRUE(started.ok()) << started.error();
    std::unique_ptr<TreeWatcher> watcher = std::move(started.value());

    std::atomic<bool> finish{false};
    std::thread writer([&] {
      for (int i = 0; i < 300 && !finish.load(); ++i) {
        const fs::path folder = tree.path() / ("d" + std::to_string(i));
        std::error_code ignored;
        fs::create_directory(folder, ignored);
        write_file(folder / "f.txt", "x");
        write_file(tree.path() / "top.txt", std::to_string(i));
      }
    });
    {
      std::unique_lock<std::mutex> lock(mutex);
      EXPECT_TRUE(first_arrived.wait_for(lock, kEventWait, [&] { return any; }));
    }
    watcher.reset();
    stopped = true;
    finish = true;
    writer.join();
    EXPECT_EQ(after_stop.load(), 0) << "round " << round;
    EXPECT_TRUE(on_other_thread.load());
  }
}

// ---- Lost records: queue overflow
// ------------------------------------------------------------------------------

// A real overflow: the sink holds the watcher's thread while more records than the instance's queue
// takes are made; once it lets go the watcher reports the rescan and keeps watching.
TEST_F(TreeWatcherTest, AQueueOverflowIsOneRescanOfTheRootAndWatchingGoesOn) {
  long queue_limit = 0;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queue_limit;
  if (queue_limit <= 0 || queue_limit > 100'000)
    GTEST_SKIP() << "inotify queue of " << queue_limit << " records";

  std::mutex mutex;
  std::condition_variable changed;
  bool holding = false;
  bool released = false;
  auto started = TreeWatcher::start(root(), [&, sink = log_.sink()](FsEvent event) {
    sink(std::move(event));
    std::unique_lock<std::mutex> lock(mutex);
    if (released) return;
    holding = true;
    changed.notify_all();
    changed.wait(lock, [&] { return released; });
  });
  ASSERT_TRUE(started.ok()) << started.error();
  // Stopped before the locals its sink uses go.
  const std::unique_ptr<TreeWatcher> watcher = std::move(started.value());

  write_file(root() / "first.txt", "");
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, kEventWait, [&] { return holding; }));
  }
  // Each empty file made is a create and a close-after-write record.
  // Nothing here may leave the test before the sink lets go: the watcher's stop waits for it.
  bool made_all = true;
  for (long i = 0; i < queue_limit / 2 + 64 && made_all; ++i) {
    const int fd = ::open((root() / ("f" + std::to_string(i))).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    made_all = fd >= 0;
    if (made_all) ::close(fd);
  }
  // Made once the queue is full: its create record is lost, and only bringing the watches in line
  // with the disk watches it.
  std::error_code made_flood;
  fs::create_directory(root() / "flood", made_flood);
  {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    changed.notify_all();
  }
  ASSERT_TRUE(made_all);
  ASSERT_FALSE(made_flood) << made_flood.message();
  expect_event(is(FsEventKind::kRescan, {root()}), 0, "overflow");

  // Watching goes on, also in a folder made while records were lost.
  const std::size_t from = settle();
  write_file(root() / "flood" / "after.txt", "");
  expect_event(is(FsEventKind::kCreate, {root() / "flood" / "after.txt"}), from, "create after the overflow");
}

// ---- Running out of watches
// ----------------------------------------------------------------------------------

// The per-user watch limit is lowered in a user namespace of its own (the kernel keeps the limit per
// user namespace), where this test binary runs the scenario below; without user namespaces the test
// is skipped.
fs::path find_program(const std::string& name) {
  std::istringstream folders(quorvex::testing::search_path());
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (!folder.empty() && ::access((fs::path(folder) / name).c_str(), X_OK) == 0)
      return fs::path(folder) / name;
  }
  return {};
}

quorvex::testing::ChildResult run_with_watch_limit(int limit, const std::vector<std::string>& command) {
  quorvex::testing::ChildOptions options;
  options.args = {"--user",
                  "--map-root-user",
                  "sh",
                  "-c",
                  "echo " + std::to_string(limit) + " > /proc/sys/user/max_inotify_watches && exec \"$@\"",
                  "sh"};
  for (const char* variable : quorvex::testing::kGtestRunVariables) options.env[variable] = std::nullopt;
  options.args.insert(options.args.end(), command.begin(), command.end());
  return quorvex::testing::run_child(find_program("unshare"), options);
}

TEST(TreeWatcherWatchLimit, RunningOutOfWatchesIsARescanAndWatchingGoesOn) {
  if (find_program("unshare").empty()) GTEST_SKIP() << "no unshare program";
  if (run_with_watch_limit(3, {"true"}).exit_code != 0)
    GTEST_SKIP() << "no user namespace with its own limits";
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  for (const char* scenario : {"AtStart", "WhileRunning"}) {
    const auto result = run_with_watch_limit(
        3, {self, "--gtest_also_run_disabled_tests",
            std::string("--gtest_filter=TreeWatcherWatchLimit.DISABLED_OutOfWatches") + scenario});
    EXPECT_EQ(result.exit_code, 0) << scenario << "\n" << result.out << result.err;
    EXPECT_NE(result.out.find("[  PASSED  ] 1 test"), std::string::npos) << scenario << "\n" << result.out;
  }
}

// Run by the test above with a limit of 3 watches.
TEST(TreeWatcherWatchLimit, DISABLED_OutOfWatchesAtStart) {
  TempDir tree;
  for (const char* name : {"a", "b", "c"}) fs::create_directory(tree.path() / name);
  EventLog log;
  auto started = TreeWatcher::start(tree.path(), log.sink());
  ASSERT_TRUE(started.ok()) << started.error();
  const auto rescan = log.wait_for(is(FsEventKind::kRescan, {tree.path()}));
  ASSERT_TRUE(rescan.has_value()) << describe(log.events());
  EXPECT_EQ(*rescan, 0u) << "the rescan comes first";
  write_file(tree.path() / "x.txt", "");
  EXPECT_TRUE(log.wait_for(is(FsEventKind::kCreate, {tree.path() / "x.txt"})).has_value())
      << describe(log.events());
}

TEST(TreeWatcherWatchLimit, DISABLED_OutOfWatchesWhileRunning) {
  TempDir tree;
  EventLog log;
  auto started = TreeWatcher::start(tree.path(), log.sink());
  ASSERT_TRUE(started.ok()) << started.error();
  auto created = [&](const fs::path& path) {
    return log.wait_for(is(FsEventKind::kCreate, {path})).has_value();
  };
  // The root holds one watch; a and b take the other two; c and d find none.
  for (const char* name : {"a", "b", "c", "d"}) {
    fs::create_directory(tree.path() / name);
    ASSERT_TRUE(created(tree.path() / name)) << describe(log.events());
  }
  write_file(tree.path() / "b" / "in-b.txt", "");
  ASSERT_TRUE(created(tree.path() / "b" / "in-b.txt")) << describe(log.events());
  write_file(tree.path() / "last.txt", "");
  ASSERT_TRUE(created(tree.path() / "last.txt")) << describe(log.events());

  int rescans = 0;
  for (const FsEvent& event : log.events()) rescans += event.kind == FsEventKind::kRescan ? 1 : 0;
  EXPECT_EQ(rescans, 1) << "one rescan while no watch could be added:" << describe(log.events());
  const auto first_rescan = log.wait_for(is(FsEventKind::kRescan, {tree.path()}));
  const auto c_created = log.wait_for(is(FsEventKind::kCreate, {tree.path() / "c"}));
  ASSERT_TRUE(first_rescan && c_created);
  EXPECT_GT(*first_rescan, *c_created) << describe(log.events());
}

}  // namespace
}  // namespace quorvex::platform
