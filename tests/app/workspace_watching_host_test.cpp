// A folder open in a window, changed on disk behind the app's back: the window hears of each change,
// the tree generation rises and the index store follows, all through the headless test host.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "paths/brain_paths.h"
#include "support/json.h"
#include "testing/host_test.h"
#include "workspace/index_test_support.h"

namespace quorvex::app {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::answer_value;
using Texts = std::vector<std::string>;

constexpr const char* kFsChange = "vantor://desktop-fs-change";

class WorkspaceWatchingHost : public testing::HostTest {
 protected:
  void SetUp() override {
    folder_ = project_folder("ws");
    workspace::index_test::put(fs::path(folder_) / "a.ts", "a\n");
  }

  std::uint64_t generation() {
    return answer_value(host().call("vantor_workspace_tree_generation")).get<std::uint64_t>();
  }
  // The next change event for `path` (others before it are passed over); none within the wait.
  std::optional<Json> change_of(const std::string& path) {
    while (auto line = host().next_event(kFsChange)) {
      if ((*line)["payload"]["path"] == path) return (*line)["payload"];
    }
    return std::nullopt;
  }
  Texts stored_paths() {
    auto brain = paths::workspace_brain_dir(app_paths(), folder_);
    EXPECT_TRUE(brain.ok());
    auto db = workspace::index_test::open_existing(*brain / "workspace-blocks.sqlite");
    return workspace::index_test::column(db, "SELECT path FROM workspace_source_files ORDER BY path");
  }

  std::string folder_;
};

TEST_F(WorkspaceWatchingHost, ChangesOnDiskReachTheWindowTheGenerationAndTheIndex) {
  answer_value(host().call("vantor_desk_open_folder", Json{{"request", {{"folder", folder_}}}}));
  EXPECT_EQ(generation(), 1u);  // the watcher has just started
  EXPECT_TRUE(answer_value(host().call("vantor_index_workspace_blocks")).is_null());
  EXPECT_EQ(stored_paths(), Texts{"/a.ts"});

  workspace::index_test::put(fs::path(folder_) / "b.ts", "b\n");
  auto added = change_of("/b.ts");
  ASSERT_TRUE(added);
  EXPECT_EQ((*added)["source"], "desktop");
  EXPECT_EQ((*added)["rootPath"], folder_);
  EXPECT_EQ(stored_paths(), (Texts{"/a.ts", "/b.ts"}));
  // The generation rises once the batch is done, which a loaded machine can take seconds for:
  // polled within the host's own bound of every wait.
  std::uint64_t now = generation();
  for (const auto until = std::chrono::steady_clock::now() + 20s;
       now < 2 && std::chrono::steady_clock::now() < until; now = generation()) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_GE(now, 2u);

  fs::rename(fs::path(folder_) / "b.ts", fs::path(folder_) / "c.ts");
  auto renamed = change_of("/c.ts");
  ASSERT_TRUE(renamed);
  EXPECT_EQ((*renamed)["action"], "rename");
  EXPECT_EQ((*renamed)["oldPath"], "/b.ts");
  EXPECT_EQ((*renamed)["newPath"], "/c.ts");
  EXPECT_EQ(stored_paths(), (Texts{"/a.ts", "/c.ts"}));

  fs::create_directories(fs::path(folder_) / "lib");
  auto folder = change_of("/lib");
  ASSERT_TRUE(folder);
  EXPECT_EQ((*folder)["action"], "addDir");

  fs::remove(fs::path(folder_) / "c.ts");
  auto removed = change_of("/c.ts");
  ASSERT_TRUE(removed);
  EXPECT_EQ((*removed)["action"], "unlink");
  EXPECT_EQ(stored_paths(), Texts{"/a.ts"});

  // The agent's write through the app is told once, by the writer; the watcher's report of it is
  // not told again (a later change on disk shows the watcher is past it).
  answer_value(host().call(
      "vantor_write_file",
      Json{{"path", "d.ts"}, {"content", "d\n"}, {"source", "agent"}, {"workspaceRootPath", folder_}}));
  workspace::index_test::put(fs::path(folder_) / "e.ts", "e\n");
  ASSERT_TRUE(change_of("/e.ts"));
  std::vector<std::string> d_sources;
  for (const Json& line : host().events()) {
    if (line["event"] == kFsChange && line["payload"]["path"] == "/d.ts")
      d_sources.push_back(line["payload"]["source"].get<std::string>());
  }
  EXPECT_EQ(d_sources, Texts{"bot"});
  EXPECT_GT(generation(), now);

  const auto exit = host().close_and_wait();  // the watcher and its handler stop with the app
  EXPECT_EQ(exit.exit_code, 0);
}

}  // namespace
}  // namespace quorvex::app
