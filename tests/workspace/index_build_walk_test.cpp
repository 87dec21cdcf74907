// The index walk tests each entry once, on its own, as it goes down: its result
// must be what the full ignore test of every path (all rule levels of the
// folders above it, every folder above it tested too) gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/temp_dir.h"
#include "workspace/index_build.h"
#include "workspace/index_file_policy.h"
#include "workspace/index_test_support.h"
#include "workspace/workspace_ignore.h"

namespace quorvex::workspace {
namespace {
namespace fs = std::filesystem;
using index_test::put;
using Texts = std::vector<std::string>;

// The files the full test keeps: every regular file, with the rule levels of
// all folders from the root down to it, unless it or a folder above it is ignored.
Texts kept_by_full_test(const fs::path& root, const fs::path& folder) {
  Texts kept;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_symlink() || !it->is_regular_file()) continue;
    const std::string relative = it->path().lexically_relative(root).generic_string();
    if (is_lockfile_name(relative) || is_binary_extension(relative)) continue;
    WorkspaceIgnore ignore = load_workspace_ignore(root);
    std::string base;
    for (const fs::path& part : fs::path(relative).parent_path()) {
      base = base.empty() ? part.string() : base + "/" + part.string();
      add_gitignore_dir(ignore, root / base, base);
    }
    if (!is_ignored_rel_path(ignore, relative, false)) kept.push_back(relative);
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

Texts collected(const fs::path& root, const fs::path& folder, bool sorted_as_text = false) {
  auto files = collect_indexable_files(root, folder);
  EXPECT_TRUE(files.ok()) << files.error();
  Texts relative;
  if (files.ok()) {
    for (const std::string& file : *files) {
      relative.push_back(fs::path(file).lexically_relative(root).generic_string());
    }
  }
  if (sorted_as_text) std::sort(relative.begin(), relative.end());
  return relative;
}

TEST(IndexWalk, KeepsWhatTheFullIgnoreTestKeeps) {
  testing::TempDir dir;
  const fs::path root = dir.path() / "proj";
  put(root / ".gitignore", "*.log\n!keep.log\n/top/\nbuild-*/\nsecret\n**/deep/skip.ts\n");
  put(root / ".git" / "info" / "exclude", "*.tmp\n");
  put(root / "pkg" / ".gitignore", "fixtures/\n!important.log\n*.snap\n/only-here.ts\n");
  put(root / "pkg" / "sub" / ".gitignore", "!*.snap\nlocal/\n");
  const char* files[] = {
      "a.ts", "x.log", "keep.log", "note.tmp", "top/a.ts", "pkg/top/a.ts", "build-1/a.ts", "build-1.ts",
      "secret", "dir/secret/a.ts", "dir/deep/skip.ts", "dir/deep/keep.ts", "pkg/fixtures/a.ts",
      "pkg/important.log", "pkg/other.log", "pkg/a.snap", "pkg/only-here.ts", "pkg/sub/only-here.ts",
      "pkg/sub/b.snap", "pkg/sub/local/a.ts", "pkg/sub/fixtures/a.ts", "local/a.ts",
      "a/node_modules/x.js", "a/b/target/c.rs", "a/.DS_Store", "a/dist.ts", "a/back\\slash.ts",
      "a/node_modules\\x.js", "yarn.lock", "a/logo.png", ".github/workflows/ci.yml",
  };
  for (const char* file : files) put(root / file, "x");
  // The same files (their order is the next test's).
  EXPECT_EQ(collected(root, root, true), kept_by_full_test(root, root));
  for (const char* below : {"pkg", "pkg/sub", "top", "a/node_modules", "pkg/fixtures", "dir"}) {
    EXPECT_EQ(collected(root, root / below, true), kept_by_full_test(root, root / below)) << below;
  }
}

TEST(IndexWalk, OrderIsComponentByComponentInByteOrder) {
  testing::TempDir dir;
  const fs::path root = dir.path() / "proj";
  for (const char* file : {"a-b.ts", "a/b.ts", "a.b/x.ts", "ab", "a/z.ts", "a/\xC3\xA9.ts", "A.ts", "a/b/c.ts"}) {
    put(root / file, "x");
  }
  EXPECT_EQ(collected(root, root),
            (Texts{"A.ts", "a/b/c.ts", "a/b.ts", "a/z.ts", "a/\xC3\xA9.ts", "a-b.ts", "a.b/x.ts", "ab"}));
}

}  // namespace
}  // namespace quorvex::workspace
