// The ignore-aware walk shows its visitor only what the workspace's ignore rules
// let through, enters only the folders the visitor asks it to, never follows a
// link, and leaves the rule levels as it found them.

#include "workspace/ignore_aware_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "workspace/index_build.h"
#include "workspace/index_test_support.h"
#include "workspace/workspace_ignore.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;
using index_test::put;
using Texts = std::vector<std::string>;

std::string walk_failure_text(const std::error_code& error, const fs::path& where) {
  return "walk failed at " + where.string() + ": " + error.message();
}


// What the visitor was shown, as "relative (type)", sorted.
struct Walked {
  Status status;
  Texts shown;
};

Walked walk(const fs::path& root, const std::map<std::string, WalkStep>& steps, WalkStep otherwise) {
  WorkspaceIgnore ignore = load_workspace_ignore(root);
  Walked walked;
  walked.status = walk_ignore_aware(
      root, "", ignore,
      [&](const IgnoreWalkEntry& entry) -> Result<WalkStep> {
        EXPECT_EQ(entry.path, root / std::string(entry.relative));
        EXPECT_TRUE(entry.relative.ends_with(entry.name)) << entry.relative;
        walked.shown.push_back(std::string(entry.relative) + " (" + index_test::walked_type_name(entry.type) + ")");
        const auto step = steps.find(std::string(entry.relative));
        return step == steps.end() ? otherwise : step->second;
      },
      walk_failure_text);
  EXPECT_EQ(ignore.levels.size(), 1u);
  std::sort(walked.shown.begin(), walked.shown.end());
  return walked;
}

TEST(IgnoreAwareWalk, ShowsWhatTheRulesLetThroughAndEntersWhatTheVisitorAsks) {
  testing::TempDir dir;
  const fs::path root = dir.path();
  put(root / ".gitignore", "*.log\nout/\n");
  put(root / "main.cpp", "x");
  put(root / "debug.log", "x");
  put(root / "out/a.txt", "x");
  put(root / "node_modules/pkg/index.js", "x");
  put(root / "docs/.DS_Store", "x");
  put(root / "docs/guide.md", "x");
  put(root / "web/.gitignore", "generated/\n");
  put(root / "web/debug.log", "x");
  put(root / "web/generated/api.ts", "x");
  put(root / "web/src/app.ts", "x");
  put(root / "other/generated/kept.ts", "x");  // the nested rules hold only below their folder
  put(root / "skipped/inner.txt", "x");
  put(root / "taken/inner.txt", "x");
  fs::create_symlink(root / "web", root / "link-to-web");
  fs::create_symlink(root / "main.cpp", root / "link-to-main.cpp");

  const Walked walked = walk(root,
                             {{"skipped", WalkStep::kSkip},
                              {"taken", WalkStep::kTake},
                              {"link-to-web", WalkStep::kDescend}},  // a link is never entered
                             WalkStep::kDescend);
  ASSERT_TRUE(walked.status.ok()) << walked.status.error();
  EXPECT_EQ(walked.shown, (Texts{
                              ".gitignore (file)",
                              "docs (folder)",
                              "docs/guide.md (file)",
                              "link-to-main.cpp (link)",
                              "link-to-web (link)",
                              "main.cpp (file)",
                              "other (folder)",
                              "other/generated (folder)",
                              "other/generated/kept.ts (file)",
                              "skipped (folder)",
                              "taken (folder)",
                              "web (folder)",
                              "web/.gitignore (file)",
                              "web/src (folder)",
                              "web/src/app.ts (file)",
                          }));
}

TEST(IgnoreAwareWalk, StartsBelowTheRootWithTheFolderPrefix) {
  testing::TempDir dir;
  const fs::path root = dir.path();
  put(root / "pkg/.gitignore", "*.snap\n");
  put(root / "pkg/lib/a.ts", "x");
  put(root / "pkg/lib/a.snap", "x");
  WorkspaceIgnore ignore = load_workspace_ignore(root);
  add_gitignore_dir(ignore, root / "pkg", "pkg");
  Texts shown;
  Status status = walk_ignore_aware(
      root / "pkg" / "lib", "pkg/lib", ignore,
      [&](const IgnoreWalkEntry& entry) -> Result<WalkStep> {
        shown.emplace_back(entry.relative);
        return WalkStep::kTake;
      },
      walk_failure_text);
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(shown, Texts{"pkg/lib/a.ts"});
  EXPECT_EQ(ignore.levels.size(), 2u);
}

// A folder whose name holds a "\" (the ignore tests read it as "/") keeps its own rules for what is below it.
TEST(IgnoreAwareWalk, NestedRulesHoldBelowAFolderWithABackslashInItsName) {
  testing::TempDir dir;
  const fs::path root = dir.path();
  put(root / "a\\b/.gitignore", "*.log\n");
  put(root / "a\\b/debug.log", "x");
  put(root / "a\\b/main.ts", "x");
  const Walked walked = walk(root, {}, WalkStep::kDescend);
  ASSERT_TRUE(walked.status.ok()) << walked.status.error();
  EXPECT_EQ(walked.shown, (Texts{"a\\b (folder)", "a\\b/.gitignore (file)", "a\\b/main.ts (file)"}));

  auto files = collect_indexable_files(root, root);
  ASSERT_TRUE(files.ok()) << files.error();
  EXPECT_EQ(*files, (Texts{(root / "a\\b/.gitignore").string(), (root / "a\\b/main.ts").string()}));
}

TEST(IgnoreAwareWalk, FailuresEndTheWalkAndRestoreTheLevels) {
  testing::TempDir dir;
  const fs::path root = dir.path();
  put(root / "pkg/.gitignore", "*.snap\n");
  put(root / "pkg/a.ts", "x");

  // The visitor's error comes back as it was, with its kind, from inside a folder with its own rules.
  WorkspaceIgnore ignore = load_workspace_ignore(root);
  Status stopped = walk_ignore_aware(
      root, "", ignore,
      [](const IgnoreWalkEntry& entry) -> Result<WalkStep> {
        if (entry.relative == "pkg/a.ts") return Err("stop at a.ts", ErrorKind::kNotFound);
        return WalkStep::kDescend;
      },
      walk_failure_text);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error(), "stop at a.ts");
  EXPECT_EQ(stopped.error_kind(), ErrorKind::kNotFound);
  EXPECT_EQ(ignore.levels.size(), 1u);

  // A folder that cannot be listed: the caller's text, with the folder.
  Status missing = walk_ignore_aware(
      root / "missing", "missing", ignore,
      [](const IgnoreWalkEntry&) -> Result<WalkStep> { return WalkStep::kTake; }, walk_failure_text);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "walk failed at " + (root / "missing").string() + ": No such file or directory");
}

}  // namespace
}  // namespace quorvex::workspace
