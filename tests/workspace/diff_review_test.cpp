// The review of a window's file changes: baselines kept in the window's registry entry,
// selections and the report, over real files in a temporary folder.

#include "workspace/diff_review.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "registry/app_registry.h"
#include "registry/window_registry.h"
#include "testing/temp_dir.h"
#include "workspace/index_test_support.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;

using index_test::put;

class WorkspaceDiffReview : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path() / "ws";
    fs::create_directories(root_);
    (*registry_.lock_windows().value())["main"].workspace_root = root_;
  }

  std::string review(const std::optional<Json>& args = std::nullopt) {
    auto collected = registry::collect_window_review_entries(registry_, "main", args);
    if (!collected.ok()) return "error: " + collected.error();
    return render_workspace_diffs(collected->entries, collected->requested);
  }

  void record_window_baseline(const fs::path& root, const std::string& path, const fs::path& file) {
    ASSERT_TRUE(registry::record_file_baseline(registry_, "main", {root, path, file}).ok());
  }

  std::map<std::string, std::string> baselines() {
    return (*registry_.lock_windows().value())["main"].baselines;
  }

  quorvex::testing::TempDir dir_;
  fs::path root_;
  registry::AppRegistry registry_;
};

TEST_F(WorkspaceDiffReview, FirstBaselineStaysAndOnlyTheOpenWorkspaceCounts) {
  EXPECT_EQ(review(), "Workspace Diffs\nNo current workspace changes.");

  put(root_ / "src/app.ts", "one\ntwo");
  record_window_baseline(root_, "src\\app.ts", root_ / "src/app.ts");
  put(root_ / "src/app.ts", "one\nTWO\nthree");
  record_window_baseline(root_, "/src/app.ts", root_ / "src/app.ts");
  // Another folder than the window's workspace, and a path with "..", record nothing.
  record_window_baseline(dir_.path(), "x.txt", dir_.path() / "x.txt");
  record_window_baseline(root_, "../x.txt", dir_.path() / "x.txt");
  const auto map = baselines();
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.at("/src/app.ts"), "one\ntwo");

  EXPECT_EQ(review(), "Workspace Diffs\n- /src/app.ts modified +2 -1");
  EXPECT_EQ(review(Json{{"path", "src\\app.ts"}}),
            "Workspace Diffs\n- /src/app.ts modified +2 -1\n\n### /src/app.ts\n```diff\n"
            "--- a/src/app.ts\n+++ b/src/app.ts\n one\n-two\n+TWO\n+three\n```");
  // Reviewing changes nothing; a file back at its baseline drops out but keeps it.
  put(root_ / "src/app.ts", "one\ntwo");
  EXPECT_EQ(review(), "Workspace Diffs\nNo current workspace changes.");
  EXPECT_EQ(baselines().size(), 1u);
}

TEST_F(WorkspaceDiffReview, NewDeletedAndOrderedFiles) {
  record_window_baseline(root_, "a.txt", root_ / "a.txt");  // did not exist
  put(root_ / "a.txt", "a\nb");
  put(root_ / "B.txt", "x\ny");
  record_window_baseline(root_, "B.txt", root_ / "B.txt");
  fs::remove(root_ / "B.txt");
  EXPECT_EQ(review(), "Workspace Diffs\n- /B.txt modified +1 -2\n- /a.txt modified +2 -1");
  // A selection naming a file without a baseline adds nothing.
  EXPECT_EQ(review(Json{{"paths", {"B.txt", "other.txt"}}}),
            "Workspace Diffs\n- /B.txt modified +1 -2\n\n### /B.txt\n```diff\n--- a/B.txt\n+++ "
            "b/B.txt\n-x\n+\n-y\n```");
}

}  // namespace
}  // namespace quorvex::workspace
