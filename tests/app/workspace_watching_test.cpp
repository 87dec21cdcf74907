// What a workspace's tree watcher delivers is forwarded to the workspace's change handler: changes
// reach it while it runs and are dropped once it has stopped; a watcher error is one line on
// standard error.

#include "app/workspace_watching.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "testing/headless_test_app.h"
#include "testing/temp_data_home.h"
#include "workspace/index_test_support.h"

namespace quorvex::app {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ForwardWatcherEventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::canonical(home_.path()) / "ws";
    fs::create_directories(root_);
    services_.app = home_.app_paths();
    services_.events = test_app_.shared_ports();
  }

  std::uint64_t generation() { return services_.generations->get(root_); }

  quorvex::testing::TempDataHome home_;
  quorvex::testing::HeadlessTestApp test_app_;
  fs::path root_;
  workspace::WorkspaceChangeServices services_{{},
                                               std::make_shared<workspace::WorkspaceIndexLocks>(),
                                               std::make_shared<workspace::TreeGenerations>(),
                                               std::make_shared<workspace::EditAttribution>(),
                                               nullptr};
};

TEST_F(ForwardWatcherEventTest, ChangesReachTheRunningHandlerAndErrorsGoToStandardError) {
  auto handler = workspace::WorkspaceChangeHandler::start(root_, services_);
  workspace::index_test::put(root_ / "a.ts", "a\n");
  forward_watcher_event(*handler, FsEvent{FsEventKind::kCreate, {root_ / "a.ts"}});
  for (int i = 0; i < 500 && generation() == 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(generation(), 1u);  // the change was handled as one batch

  ::testing::internal::CaptureStderr();
  forward_watcher_event(*handler, WatcherError{"read failed: Bad file descriptor"});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[desktop] workspace watcher error: read failed: Bad file descriptor\n");

  handler->stop();
  ::testing::internal::CaptureStderr();
  forward_watcher_event(*handler, FsEvent{FsEventKind::kCreate, {root_ / "a.ts"}});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // dropped without a word
  EXPECT_EQ(generation(), 1u);
}

}  // namespace
}  // namespace quorvex::app
