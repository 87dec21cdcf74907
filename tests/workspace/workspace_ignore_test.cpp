// The workspace ignore rules over a real folder: built-in names, the root's
// .gitignore with the exclude file, and folder levels added by a walk.

#include "workspace/workspace_ignore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/temp_dir.h"
#include "workspace/index_test_support.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;

using index_test::put;

TEST(WorkspaceIgnoreRules, BuiltInNamesWithoutIgnoreFiles) {
  quorvex::testing::TempDir dir;
  const WorkspaceIgnore ignore = load_workspace_ignore(dir.path());
  for (const char* path : {"node_modules/react/index.js", "packages/app/node_modules", "a/.DS_Store",
                           "src/__pycache__/x.pyc", "Code Cache/index", "\\.git\\config"}) {
    EXPECT_TRUE(is_ignored_rel_path(ignore, path, false)) << path;
  }
  for (const char* path : {"Node_Modules/x", "builds/x", "", "/"}) {
    EXPECT_FALSE(is_ignored_rel_path(ignore, path, false)) << path;
  }
}

TEST(WorkspaceIgnoreRules, IgnoredFolderHidesWhitelistedFile) {
  quorvex::testing::TempDir dir;
  put(dir.path() / ".gitignore", "logs/\r\n!logs/keep.txt\r\n");
  const WorkspaceIgnore ignore = load_workspace_ignore(dir.path());
  EXPECT_TRUE(is_ignored_rel_path(ignore, "logs/keep.txt", false));
  EXPECT_FALSE(is_ignored_rel_path(ignore, "logs", false));  // a file named logs is not the folder
}

TEST(WorkspaceIgnoreRules, ExcludeFileComesLast) {
  quorvex::testing::TempDir dir;
  put(dir.path() / ".gitignore", "*.log\n");
  EXPECT_TRUE(is_ignored_rel_path(load_workspace_ignore(dir.path()), "debug.log", false));
  put(dir.path() / ".git/info/exclude", "!debug.log\n");
  EXPECT_FALSE(is_ignored_rel_path(load_workspace_ignore(dir.path()), "debug.log", false));
  EXPECT_TRUE(is_ignored_rel_path(load_workspace_ignore(dir.path()), "other.log", false));
}

TEST(WorkspaceIgnoreRules, FolderLevelsApplyBelowTheirFolder) {
  quorvex::testing::TempDir dir;
  put(dir.path() / "src/.gitignore", "gen/\n*.tmp\n");
  WorkspaceIgnore ignore = load_workspace_ignore(dir.path());
  EXPECT_FALSE(is_ignored_rel_path(ignore, "src/a.tmp", false));  // single-path callers: root level only
  add_gitignore_dir(ignore, dir.path() / "src", "src");
  add_gitignore_dir(ignore, dir.path() / "lib", "lib");  // no .gitignore: no level
  add_gitignore_dir(ignore, dir.path(), "");
  EXPECT_EQ(ignore.levels.size(), 2u);
  EXPECT_TRUE(is_ignored_rel_path(ignore, "src/a.tmp", false));
  EXPECT_TRUE(is_ignored_rel_path(ignore, "src/x/gen/y.ts", false));
  EXPECT_FALSE(is_ignored_rel_path(ignore, "lib/a.tmp", false));
  EXPECT_FALSE(is_ignored_rel_path(ignore, "srcx/a.tmp", false));
}

}  // namespace
}  // namespace quorvex::workspace
