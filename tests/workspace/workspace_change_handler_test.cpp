// The change handler of a watched workspace on a real folder with a real index store: batches of
// watcher reports handled directly, then the handler's own thread fed through its channel.

#include "workspace/workspace_change_handler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "paths/brain_paths.h"
#include "testing/headless_test_app.h"
#include "testing/temp_data_home.h"
#include "workspace/file_mutations.h"
#include "workspace/index_test_support.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace index_test;
using Texts = std::vector<std::string>;

class WorkspaceChangeHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::canonical(home_.path()) / "ws";
    fs::create_directories(root_);
    services_.app = home_.app_paths();
    services_.events = test_app_.shared_ports();
    auto store = index_store_file(home_.app_paths(), root_);
    ASSERT_TRUE(store.ok()) << store.error();
    store_ = *store;
  }

  FsEvent event(FsEventKind kind, std::vector<std::string> relative) {
    FsEvent out{kind, {}};
    for (const std::string& path : relative) out.paths.push_back(root_ / path);
    return out;
  }

  void handle(const std::vector<FsEvent>& batch) {
    handle_workspace_fs_batch(root_, batch, services_, wait_);
  }

  // "<action> <path>" of each change event since the last look, with " <old> -> <new>" for renames.
  Texts changes() {
    Texts out;
    for (const auto& message : test_app_.take_events()) {
      if (message.event != kDesktopFsChangeEvent) continue;
      const Json& payload = message.payload;
      EXPECT_EQ(payload["rootPath"], root_.string());
      EXPECT_EQ(payload["source"], "desktop");
      std::string line = payload["action"].get<std::string>() + " " + payload["path"].get<std::string>();
      if (!payload["oldPath"].is_null())
        line += " " + payload["oldPath"].get<std::string>() + " -> " + payload["newPath"].get<std::string>();
      out.push_back(line);
    }
    return out;
  }

  Texts stored_paths() {
    if (!fs::exists(store_)) return {};
    auto db = open_existing(store_);
    return column(db, "SELECT path FROM workspace_source_files ORDER BY path");
  }

  std::uint64_t generation() { return services_.generations->get(root_); }

  quorvex::testing::TempDataHome home_;
  quorvex::testing::HeadlessTestApp test_app_;
  fs::path root_, store_;
  std::chrono::steady_clock::time_point now_{};
  WorkspaceChangeServices services_{{},
                                    std::make_shared<WorkspaceIndexLocks>(),
                                    std::make_shared<TreeGenerations>(),
                                    std::make_shared<EditAttribution>([this] { return now_; }),
                                    nullptr};
  std::vector<std::chrono::milliseconds> waits_;
  RemintWait wait_ = [this](std::chrono::milliseconds pause) {
    waits_.push_back(pause);
    return true;
  };
};

TEST(WorkspaceChangePaths, RelativeToTheRoot) {
  const fs::path root = "/home/u/ws";
  EXPECT_EQ(workspace_relative_path(root, "/home/u/ws/src/a.ts"), "src/a.ts");
  EXPECT_EQ(workspace_relative_path(root / "", "/home/u/ws/src/a.ts"), "src/a.ts");
  EXPECT_EQ(workspace_relative_path(root, "/home/u/ws/./src/../a.ts"), "src/a.ts");  // only plain parts kept
  EXPECT_EQ(workspace_relative_path(root, "/home/u/ws"), std::nullopt);
  EXPECT_EQ(workspace_relative_path(root, "/home/u/ws/"), std::nullopt);
  EXPECT_EQ(workspace_relative_path(root, "/home/u/wsx/a.ts"), std::nullopt);
  EXPECT_EQ(workspace_relative_path(root, "/home/u"), std::nullopt);
  EXPECT_EQ(workspace_relative_path(root, "relative/a.ts"), std::nullopt);
}

TEST(WorkspaceChangeRetry, PausesGrowThenStayAtOneSecond) {
  EXPECT_EQ(remint_retry_delay(1), 50ms);
  EXPECT_EQ(remint_retry_delay(2), 100ms);
  EXPECT_EQ(remint_retry_delay(19), 950ms);
  EXPECT_EQ(remint_retry_delay(20), 1000ms);
  EXPECT_EQ(remint_retry_delay(4000000000u), 1000ms);
}

TEST_F(WorkspaceChangeHandlerTest, RepeatedReportsOfOnePathAreHandledOnce) {
  put(root_ / "a.ts", "a\n");
  handle({event(FsEventKind::kModify, {"a.ts"}), event(FsEventKind::kModify, {"a.ts"})});
  EXPECT_EQ(changes(), Texts{"change /a.ts"});
  EXPECT_EQ(stored_paths(), Texts{"/a.ts"});
  EXPECT_EQ(generation(), 1u);
  // The payload as the window reads it.
  handle({event(FsEventKind::kModify, {"a.ts"})});
  const auto events = test_app_.take_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload.dump(), R"({"action":"change","newPath":null,"oldPath":null,"path":"/a.ts",)"
                                      R"("rootPath":")" +
                                          root_.string() + R"(","source":"desktop"})");
  EXPECT_EQ(generation(), 2u);
}

TEST_F(WorkspaceChangeHandlerTest, FoldersAppearAsAddDirAndGoAsUnlink) {
  put(root_ / "lib/x.ts", "x\n");
  handle({event(FsEventKind::kCreate, {"lib"}), event(FsEventKind::kCreate, {"lib/x.ts"})});
  EXPECT_EQ(changes(), (Texts{"addDir /lib", "add /lib/x.ts"}));
  EXPECT_EQ(stored_paths(), Texts{"/lib/x.ts"});
  fs::remove_all(root_ / "lib");
  handle({event(FsEventKind::kRemove, {"lib/x.ts"}), event(FsEventKind::kRemove, {"lib"})});
  EXPECT_EQ(changes(), (Texts{"unlink /lib/x.ts", "unlink /lib"}));
  EXPECT_EQ(stored_paths(), Texts{});
}

TEST_F(WorkspaceChangeHandlerTest, IgnoredAndOutsidePathsAreLeftAloneButTheGenerationRises) {
  put(root_ / "node_modules/pkg/index.js", "x\n");
  put(root_ / ".gitignore", "build/\n");
  put(root_ / "build/out.js", "o\n");
  FsEvent outside{FsEventKind::kModify, {home_.path() / "elsewhere.ts", root_}};
  handle({event(FsEventKind::kCreate, {"node_modules/pkg/index.js"}),
          event(FsEventKind::kModify, {"build/out.js"}), event(FsEventKind::kModify, {"build"}), outside});
  EXPECT_EQ(changes(), Texts{});
  EXPECT_EQ(stored_paths(), Texts{});
  EXPECT_EQ(generation(), 1u);
}

TEST_F(WorkspaceChangeHandlerTest, RenamesWithBothPathsMoveTheIndexAndTheAttribution) {
  put(root_ / "old.ts", "o\n");
  handle({event(FsEventKind::kCreate, {"old.ts"})});
  changes();
  services_.attribution->record_edit(root_, "old.ts", EditWriterKind::Agent);
  now_ += 3s;
  fs::rename(root_ / "old.ts", root_ / "new.ts");
  handle(
      {event(FsEventKind::kRename, {"old.ts", "new.ts"}), event(FsEventKind::kRename, {"old.ts", "new.ts"})});
  EXPECT_EQ(changes(), Texts{"rename /new.ts /old.ts -> /new.ts"});
  EXPECT_EQ(stored_paths(), Texts{"/new.ts"});
  EXPECT_TRUE(services_.attribution->last_edit_by_user(root_, "new.ts"));  // not written by the app just now

  // The same rename reported as two one-path events is two changes.
  fs::rename(root_ / "new.ts", root_ / "again.ts");
  handle({event(FsEventKind::kRename, {"new.ts"}), event(FsEventKind::kRename, {"again.ts"})});
  EXPECT_EQ(changes(), (Texts{"change /new.ts", "change /again.ts"}));
  EXPECT_EQ(stored_paths(), Texts{"/again.ts"});
}

TEST_F(WorkspaceChangeHandlerTest, ARenameIntoAnIgnoredFolderIsAChangeOfTheOldPath) {
  put(root_ / "a.ts", "a\n");
  handle({event(FsEventKind::kCreate, {"a.ts"})});
  changes();
  fs::create_directories(root_ / "node_modules");
  fs::rename(root_ / "a.ts", root_ / "node_modules/a.ts");
  handle({event(FsEventKind::kRename, {"a.ts", "node_modules/a.ts"})});
  EXPECT_EQ(changes(), Texts{"change /a.ts"});
  EXPECT_EQ(stored_paths(), Texts{});
}

TEST_F(WorkspaceChangeHandlerTest, TheAppsOwnRecentWritesAreReindexedButNotReportedAgain) {
  put(root_ / "bot.ts", "b\n");
  services_.attribution->record_edit(root_, "bot.ts", EditWriterKind::Agent);
  handle({event(FsEventKind::kCreate, {"bot.ts"})});
  EXPECT_EQ(changes(), Texts{});
  EXPECT_EQ(stored_paths(), Texts{"/bot.ts"});
  EXPECT_FALSE(services_.attribution->last_edit_by_user(root_, "bot.ts"));

  // Three seconds later an edit in another program is reported and put down to the user.
  now_ += 3s;
  put(root_ / "bot.ts", "edited\n");
  handle({event(FsEventKind::kModify, {"bot.ts"})});
  EXPECT_EQ(changes(), Texts{"change /bot.ts"});
  EXPECT_TRUE(services_.attribution->last_edit_by_user(root_, "bot.ts"));
}

// The app writes a file through a temporary beside it that is then renamed over the file: the
// watcher sees the temporary appear and move. That is the app's own write, already told by the
// writer; neither the temporary nor the rename reaches the windows.
TEST_F(WorkspaceChangeHandlerTest, TheAppsAtomicWriteIsNotReportedAsARename) {
  put(root_ / "d.ts", "d\n");
  services_.attribution->record_edit(root_, "d.ts", EditWriterKind::Agent);
  handle({event(FsEventKind::kCreate, {".d.ts.0a1b2c3d.tmp"}),
          event(FsEventKind::kModify, {".d.ts.0a1b2c3d.tmp"}),
          event(FsEventKind::kRename, {".d.ts.0a1b2c3d.tmp", "d.ts"})});
  EXPECT_EQ(changes(), Texts{});
  EXPECT_EQ(stored_paths(), Texts{"/d.ts"});
  EXPECT_FALSE(services_.attribution->last_edit_by_user(root_, "d.ts"));

  // A rename the app did not just write is reported, temporary-looking name or not.
  now_ += 3s;
  fs::rename(root_ / "d.ts", root_ / "e.ts");
  handle({event(FsEventKind::kRename, {"d.ts", "e.ts"})});
  EXPECT_EQ(changes(), Texts{"rename /e.ts /d.ts -> /e.ts"});
}

// Which paths the app wrote is read as the batch begins: reminting the batch's earlier paths (here
// a store that fails once, with the clock past the app's window by the retry) must not turn the
// app's own write, later in the same batch, into the user's.
TEST_F(WorkspaceChangeHandlerTest, TheAppsWriteStaysItsOwnWhileTheBatchsEarlierPathsTakeLong) {
  put(root_ / "a.ts", "a\n");
  put(root_ / "d.ts", "d\n");
  services_.attribution->record_edit(root_, "d.ts", EditWriterKind::Agent);
  fs::create_directories(store_);  // the store cannot be opened until the first pause
  wait_ = [this](std::chrono::milliseconds pause) {
    waits_.push_back(pause);
    now_ += 3s;
    fs::remove(store_);
    return true;
  };
  handle({event(FsEventKind::kModify, {"a.ts"}), event(FsEventKind::kCreate, {".d.ts.0a1b2c3d.tmp"}),
          event(FsEventKind::kRename, {".d.ts.0a1b2c3d.tmp", "d.ts"}), event(FsEventKind::kModify, {"d.ts"})});
  EXPECT_EQ(waits_.size(), 1u);
  EXPECT_EQ(changes(), Texts{"change /a.ts"});
  EXPECT_EQ(stored_paths(), (Texts{"/a.ts", "/d.ts"}));
  EXPECT_FALSE(services_.attribution->last_edit_by_user(root_, "d.ts"));
  EXPECT_TRUE(services_.attribution->last_edit_by_user(root_, "a.ts"));
}

TEST_F(WorkspaceChangeHandlerTest, ARescanRebuildsTheIndexWithoutPerPathEvents) {
  put(root_ / "a.ts", "a\n");
  put(root_ / "b/c.ts", "c\n");
  handle({FsEvent{FsEventKind::kRescan, {root_}}, FsEvent{FsEventKind::kRescan, {root_}}});
  EXPECT_EQ(changes(), Texts{});
  EXPECT_EQ(stored_paths(), (Texts{"/a.ts", "/b/c.ts"}));
  EXPECT_EQ(generation(), 1u);
}

TEST_F(WorkspaceChangeHandlerTest, AFailingRemintIsRetriedWithGrowingPausesThenDropped) {
  put(root_ / "a.ts", "a\n");
  fs::create_directories(store_);  // the store cannot be opened
  handle({event(FsEventKind::kModify, {"a.ts"})});
  std::vector<std::chrono::milliseconds> expected;
  for (std::uint32_t n = 1; n < kMaxRemintAttempts; ++n) expected.push_back(n * 50ms);
  EXPECT_EQ(waits_, expected);                  // 20 attempts, 19 pauses, then the change is dropped
  EXPECT_EQ(changes(), Texts{"change /a.ts"});  // still reported
  EXPECT_EQ(generation(), 1u);

  // A store that comes back during the pauses takes the change in.
  waits_.clear();
  wait_ = [this](std::chrono::milliseconds pause) {
    waits_.push_back(pause);
    if (waits_.size() == 2) fs::remove(store_);
    return true;
  };
  handle({event(FsEventKind::kModify, {"a.ts"})});
  EXPECT_EQ(waits_, (std::vector<std::chrono::milliseconds>{50ms, 100ms}));
  EXPECT_EQ(stored_paths(), Texts{"/a.ts"});

  // A stopping handler ends the retries at once.
  ASSERT_TRUE(remove_store_files(store_).ok());
  fs::create_directories(store_);
  fs::remove(root_ / "a.ts");
  waits_.clear();
  wait_ = [this](std::chrono::milliseconds pause) {
    waits_.push_back(pause);
    return false;
  };
  handle({event(FsEventKind::kRemove, {"a.ts"})});
  EXPECT_EQ(waits_.size(), 1u);
  EXPECT_EQ(changes(), (Texts{"change /a.ts", "unlink /a.ts"}));
}

TEST_F(WorkspaceChangeHandlerTest, WithoutABrainFolderChangesAreStillReported) {
  // The cache folder's WorkspaceBrain is a file: no brain folder, so no index store.
  fs::remove_all(home_.app_paths().cache / "WorkspaceBrain");
  fs::create_directories(home_.app_paths().cache);
  put(home_.app_paths().cache / "WorkspaceBrain", "not a folder");
  put(root_ / "a.ts", "a\n");
  handle({event(FsEventKind::kCreate, {"a.ts"})});
  EXPECT_EQ(changes(), Texts{"add /a.ts"});
  EXPECT_TRUE(waits_.empty());
  EXPECT_EQ(generation(), 1u);
}

// The handler on its own thread: reports posted into its channel are handled (stopping it handles
// what was posted before, then joins the thread) and later reports are refused.
TEST_F(WorkspaceChangeHandlerTest, RunsOnItsOwnThreadUntilStopped) {
  auto handler = WorkspaceChangeHandler::start(root_, services_);
  put(root_ / "a.ts", "a\n");
  put(root_ / "b.ts", "b\n");
  ASSERT_TRUE(handler->post(event(FsEventKind::kCreate, {"a.ts"})));
  // Bounded wait for the first batch.
  for (int i = 0; i < 500 && generation() == 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(stored_paths(), Texts{"/a.ts"});
  ASSERT_TRUE(handler->post(event(FsEventKind::kCreate, {"b.ts"})));
  handler->stop();
  EXPECT_EQ(stored_paths(), (Texts{"/a.ts", "/b.ts"}));
  EXPECT_EQ(changes(), (Texts{"add /a.ts", "add /b.ts"}));
  EXPECT_EQ(generation(), 2u);
  EXPECT_FALSE(handler->post(event(FsEventKind::kCreate, {"a.ts"})));
}

TEST_F(WorkspaceChangeHandlerTest, WatchingAFolderStartsAndEndsWithItsAttributionForgotten) {
  services_.attribution->record_edit(root_, "before.ts", EditWriterKind::Agent);
  auto handler = WorkspaceChangeHandler::start(root_, services_);
  EXPECT_TRUE(services_.attribution->last_edit_by_user(root_, "before.ts"));
  services_.attribution->record_edit(root_, "during.ts", EditWriterKind::Agent);
  EXPECT_FALSE(services_.attribution->last_edit_by_user(root_, "during.ts"));
  handler->stop();
  EXPECT_TRUE(services_.attribution->last_edit_by_user(root_, "during.ts"));
  EXPECT_FALSE(services_.attribution->was_recently_written_by_app(root_, "during.ts"));
}

}  // namespace
}  // namespace quorvex::workspace
