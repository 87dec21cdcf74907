// The review of a window's file changes: baselines kept per window, selections,
// the positional line diff and the report, over real files in a temporary folder.

#include "workspace/diff_review.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "state/app_registry.h"
#include "testing/temp_dir.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;

void put(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

class WorkspaceDiffReview : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path() / "ws";
    fs::create_directories(root_);
    (*registry_.lock_windows().value())["main"].workspace_root = root_;
  }

  std::string review(const std::optional<Json>& args = std::nullopt) {
    const auto selection = diff_review_selection(args);
    auto entries = collect_review_entries(baselines_.copy("main").value(), root_, selection);
    if (!entries.ok()) return "error: " + entries.error();
    return render_workspace_diffs(*entries, selection);
  }

  quorvex::testing::TempDir dir_;
  fs::path root_;
  state::AppRegistry registry_;
  WindowBaselines baselines_;
};

TEST(WorkspaceDiffKeys, KeysAndSelections) {
  EXPECT_EQ(baseline_key("src\\main.rs"), "/src/main.rs");
  EXPECT_EQ(baseline_key("//src/main.rs"), "/src/main.rs");
  EXPECT_EQ(baseline_key(""), "/");
  EXPECT_TRUE(diff_review_selection(std::nullopt).empty());
  EXPECT_TRUE(diff_review_selection(Json("src/a.ts")).empty());
  EXPECT_TRUE(diff_review_selection(Json{{"path", 5}, {"paths", "x"}}).empty());
  EXPECT_EQ(
      diff_review_selection(Json{{"path", "src\\app.ts"}, {"paths", {"b.txt", 3, "/src/app.ts", "A.txt"}}}),
      (std::vector<std::string>{"/A.txt", "/b.txt", "/src/app.ts"}));
}

TEST(WorkspaceDiffRender, LineDiffMarksEveryPosition) {
  EXPECT_EQ(render_line_diff("x\ny", "", "/gone.txt"), "--- a/gone.txt\n+++ b/gone.txt\n-x\n+\n-y");
  EXPECT_EQ(render_line_diff("a\nb", "a\nc\nd", "/f"), "--- a/f\n+++ b/f\n a\n-b\n+c\n+d");
}

TEST_F(WorkspaceDiffReview, FirstBaselineStaysAndOnlyTheOpenWorkspaceCounts) {
  EXPECT_EQ(review(), "Workspace Diffs\nNo current workspace changes.");

  put(root_ / "src/app.ts", "one\ntwo");
  record_window_baseline(registry_, baselines_, "main", root_, "src\\app.ts", root_ / "src/app.ts");
  put(root_ / "src/app.ts", "one\nTWO\nthree");
  record_window_baseline(registry_, baselines_, "main", root_, "/src/app.ts", root_ / "src/app.ts");
  // Another folder than the window's workspace, and a path with "..", record nothing.
  record_window_baseline(registry_, baselines_, "main", dir_.path(), "x.txt", dir_.path() / "x.txt");
  record_window_baseline(registry_, baselines_, "main", root_, "../x.txt", dir_.path() / "x.txt");
  const BaselineMap map = baselines_.copy("main").value();
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.at("/src/app.ts"), "one\ntwo");

  EXPECT_EQ(review(), "Workspace Diffs\n- /src/app.ts modified +2 -1");
  EXPECT_EQ(review(Json{{"path", "src\\app.ts"}}),
            "Workspace Diffs\n- /src/app.ts modified +2 -1\n\n### /src/app.ts\n```diff\n"
            "--- a/src/app.ts\n+++ b/src/app.ts\n one\n-two\n+TWO\n+three\n```");
  // Reviewing changes nothing; a file back at its baseline drops out but keeps it.
  put(root_ / "src/app.ts", "one\ntwo");
  EXPECT_EQ(review(), "Workspace Diffs\nNo current workspace changes.");
  EXPECT_EQ(baselines_.copy("main").value().size(), 1u);
}

TEST_F(WorkspaceDiffReview, NewDeletedAndOrderedFiles) {
  record_window_baseline(registry_, baselines_, "main", root_, "a.txt", root_ / "a.txt");  // did not exist
  put(root_ / "a.txt", "a\nb");
  put(root_ / "B.txt", "x\ny");
  record_window_baseline(registry_, baselines_, "main", root_, "B.txt", root_ / "B.txt");
  fs::remove(root_ / "B.txt");
  EXPECT_EQ(review(), "Workspace Diffs\n- /B.txt modified +1 -2\n- /a.txt modified +2 -1");
  // A selection naming a file without a baseline adds nothing.
  EXPECT_EQ(review(Json{{"paths", {"B.txt", "other.txt"}}}),
            "Workspace Diffs\n- /B.txt modified +1 -2\n\n### /B.txt\n```diff\n--- a/B.txt\n+++ "
            "b/B.txt\n-x\n+\n-y\n```");
}

TEST_F(WorkspaceDiffReview, EntriesNeedAnOpenWorkspace) {
  BaselineMap map{{"/a.txt", "a"}};
  EXPECT_EQ(collect_review_entries(map, std::nullopt, {}).error(),
            "Open a workspace folder before running this command.");
  EXPECT_TRUE(collect_review_entries({}, std::nullopt, {}).value().empty());
  EXPECT_TRUE(collect_review_entries(map, std::nullopt, {"/b.txt"}).value().empty());
  EXPECT_EQ(collect_review_entries({{"/../x", ""}}, root_, {}).error(), "Path cannot escape the workspace.");
}

}  // namespace
}  // namespace quorvex::workspace
