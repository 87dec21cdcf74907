#include "registry/window_registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "paths/brain_paths.h"
#include "paths/workspace_root.h"
#include "registry/registry_fixture.h"
#include "testing/file_text.h"

namespace quorvex::registry {
namespace {

namespace fs = std::filesystem;

class WindowRegistry : public ::testing::Test {
 protected:
  void attach(const std::string& label, const fs::path& folder) {
    auto attached = ensure_window_watcher(registry_, label, folder);
    ASSERT_TRUE(attached.ok()) << attached.error();
  }
  void baseline(const std::string& label, const fs::path& root, const std::string& relative,
                std::optional<fs::path> absolute = std::nullopt) {
    FileChange change{root, relative, absolute.value_or(root / relative)};
    ASSERT_TRUE(record_file_baseline(registry_, label, change).ok());
  }
  std::map<std::string, std::string> baselines(const std::string& label) {
    auto windows = registry_.lock_windows();
    return (*windows)->at(label).baselines;
  }

  RegistryFolders folders_;
  registry::AppRegistry registry_{folders_.app_paths()};
};

TEST_F(WindowRegistry, UnknownLabelGetsAnEmptyEntry) {
  auto root = require_window_workspace_root(registry_, "x");
  ASSERT_FALSE(root.ok());
  EXPECT_EQ(root.error(), "Open a workspace folder before running this command.");
  for (auto path : {window_brain_db_path(registry_, "x"), window_blocks_db_path(registry_, "x"),
                    window_brain_cache_path(registry_, "x")}) {
    ASSERT_FALSE(path.ok());
    EXPECT_EQ(path.error(), "Open a workspace folder before running this command.");
  }
  EXPECT_FALSE(reset_label_brain_cache(registry_, "x").ok());
}

TEST_F(WindowRegistry, AttachChecksTheFolderAndWatchesOnlyNewRoots) {
  int started = 0;
  registry_.set_watch_starter([&](const std::string& label,
                                  const fs::path& root) -> Result<std::unique_ptr<registry::WorkspaceWatcher>> {
    EXPECT_EQ(label, "w");
    if (root.filename() == "other") return Err("watch failed");
    ++started;
    return std::make_unique<registry::WorkspaceWatcher>();
  });
  RegistryFolders::write(folders_.workspace() / "file.txt", "x");

  struct Case {
    fs::path folder;
    std::string error;
  } cases[] = {
      {folders_.workspace() / "file.txt", "Workspace root must be a folder."},
      {folders_.workspace() / "missing", "Workspace folder does not exist."},
      {"/", "Open a project folder \u2014 the filesystem root cannot be a Quorvex workspace."},
      {folders_.other_workspace(), "watch failed"},
  };
  for (const Case& c : cases) {
    auto attached = ensure_window_watcher(registry_, "w", c.folder);
    ASSERT_FALSE(attached.ok()) << c.folder;
    EXPECT_EQ(attached.error(), c.error);
  }

  auto attached = ensure_window_watcher(registry_, "w", folders_.workspace() / "." / "");
  ASSERT_TRUE(attached.ok()) << attached.error();
  EXPECT_EQ(attached->root_path, fs::canonical(folders_.workspace()).string());
  EXPECT_EQ(attach_result_json(*attached), (Json{{"active", true}, {"rootPath", attached->root_path}}));
  ASSERT_TRUE(ensure_window_watcher(registry_, "w", folders_.workspace()).ok());
  EXPECT_EQ(started, 1);
  EXPECT_EQ(*require_window_workspace_root(registry_, "w"), fs::canonical(folders_.workspace()));
}

TEST_F(WindowRegistry, BaselinesKeepTheTextBeforeTheFirstChange) {
  attach("w", folders_.workspace());
  const fs::path root = fs::canonical(folders_.workspace());
  RegistryFolders::write(root / "src" / "a.ts", "one\r\n");
  baseline("w", root, "src\\a.ts", root / "src" / "a.ts");
  RegistryFolders::write(root / "src" / "a.ts", "two");
  baseline("w", root, "/src/a.ts");
  baseline("w", root, "new.txt");                                     // does not exist yet
  baseline("w", root, "../x");                                        // climbs out: nothing
  baseline("w", fs::canonical(folders_.other_workspace()), "b.txt");  // another root: nothing
  RegistryFolders::write(root / "bin.dat", std::string("\xff\xfe", 2));
  baseline("w", root / "", "bin.dat");  // trailing separator: same root; not text

  EXPECT_EQ(baselines("w"), (std::map<std::string, std::string>{
                                {"/bin.dat", ""}, {"/new.txt", ""}, {"/src/a.ts", "one\r\n"}}));

  attach("w", folders_.other_workspace());
  EXPECT_TRUE(baselines("w").empty());
}

TEST_F(WindowRegistry, ReviewEntriesFollowTheRequestedPaths) {
  attach("w", folders_.workspace());
  const fs::path root = fs::canonical(folders_.workspace());
  RegistryFolders::write(root / "a", "A");
  RegistryFolders::write(root / "b", "B");
  baseline("w", root, "a");
  baseline("w", root, "b");

  auto only_b = collect_window_review_entries(registry_, "w", Json{{"paths", {"/b"}}});
  ASSERT_TRUE(only_b.ok());
  EXPECT_EQ(only_b->requested, std::vector<std::string>{"/b"});
  ASSERT_EQ(only_b->entries.size(), 1u);
  EXPECT_EQ(only_b->entries[0].key, "/b");
  EXPECT_EQ(only_b->entries[0].baseline, "B");
  EXPECT_EQ(only_b->entries[0].path, root / "b");

  auto all = collect_window_review_entries(registry_, "w", std::nullopt);
  ASSERT_TRUE(all.ok());
  EXPECT_TRUE(all->requested.empty());
  EXPECT_EQ(all->entries.size(), 2u);
}

TEST_F(WindowRegistry, ReviewEntriesResolveOnlyWhatIsSelected) {
  EXPECT_TRUE(collect_window_review_entries(registry_, "w", std::nullopt)->entries.empty());  // no root, nothing
  (*registry_.lock_windows().value())["w"].baselines = {{"/a.txt", "a"}};
  EXPECT_EQ(collect_window_review_entries(registry_, "w", std::nullopt).error(),
            "Open a workspace folder before running this command.");
  EXPECT_TRUE(collect_window_review_entries(registry_, "w", Json{{"path", "b.txt"}})->entries.empty());

  attach("w", folders_.workspace());
  (*registry_.lock_windows().value())["w"].baselines = {{"/a.txt", "a"}, {"/../x", ""}};
  EXPECT_EQ(collect_window_review_entries(registry_, "w", std::nullopt).error(),
            "Path cannot escape the workspace.");
  EXPECT_EQ(collect_window_review_entries(registry_, "w", Json{{"path", "a.txt"}})->entries.size(), 1u);
}

TEST_F(WindowRegistry, BrainCacheFilePaths) {
  auto unrooted = window_brain_cache_file_path(registry_, "w", "..\\x");
  ASSERT_FALSE(unrooted.ok());
  EXPECT_EQ(unrooted.error(), "WorkspaceBrain cache path must be relative.");  // checked before the root

  attach("w", folders_.workspace());
  const fs::path cache = *paths::workspace_brain_dir(folders_.app_paths(), fs::canonical(folders_.workspace()));
  struct Case {
    std::string relative;
    std::string expected;  // relative to the cache folder, or the error
    bool ok;
  } cases[] = {
      {"notes/today.md", "notes/today.md", true},
      {"/notes/today.md", "notes/today.md", true},
      {"./x", "x", true},
      {"..\\x", "WorkspaceBrain cache path must be relative.", false},
      {"C:/x", "WorkspaceBrain cache path must be relative.", false},
      {"C:x/y", "WorkspaceBrain cache path must be relative.", false},
      {"logs/run:1.txt", "logs/run:1.txt", true},
      {"a/C:/b", "a/C:/b", true},
      {"a/../b", "WorkspaceBrain cache path must be relative.", false},
      {".", "WorkspaceBrain cache path is empty.", false},
      {"//", "WorkspaceBrain cache path is empty.", false},
  };
  for (const Case& c : cases) {
    auto path = window_brain_cache_file_path(registry_, "w", c.relative);
    if (c.ok) {
      ASSERT_TRUE(path.ok()) << c.relative << ": " << path.error();
      EXPECT_EQ(*path, cache / c.expected);
    } else {
      ASSERT_FALSE(path.ok()) << c.relative;
      EXPECT_EQ(path.error(), c.expected) << c.relative;
    }
  }
}

TEST_F(WindowRegistry, StorePathsLiveInTheBrainCacheFolder) {
  attach("w", folders_.workspace());
  const fs::path root = fs::canonical(folders_.workspace());
  EXPECT_EQ(*window_brain_db_path(registry_, "w"), *paths::workspace_history_db_path_for_root(folders_.app_paths(), root));
  EXPECT_EQ(*window_blocks_db_path(registry_, "w"),
            *paths::workspace_brain_dir(folders_.app_paths(), root) / "workspace-blocks.sqlite");
  auto pair = require_window_blocks_db(registry_, "w");
  ASSERT_TRUE(pair.ok());
  EXPECT_EQ(pair->first, root);
  EXPECT_EQ(pair->second, *window_blocks_db_path(registry_, "w"));
  EXPECT_EQ(*window_brain_cache_path(registry_, "w"),
            folders_.cache_base() / paths::workspace_folder_slug(root));
}

TEST_F(WindowRegistry, ResetLeavesAnEmptyBrainCacheFolder) {
  attach("w", folders_.workspace());
  const fs::path cache = *window_brain_cache_path(registry_, "w");
  RegistryFolders::write(cache / "workspace-history.sqlite", "db");
  RegistryFolders::write(cache / "nested" / "x", "x");
  ASSERT_TRUE(reset_label_brain_cache(registry_, "w").ok());
  EXPECT_TRUE(fs::is_directory(cache));
  EXPECT_TRUE(fs::is_empty(cache));
}

TEST_F(WindowRegistry, PoisonedLockFailsEveryOperation) {
  try {
    auto guard = registry_.lock_windows();
    throw std::runtime_error("failure while holding the lock");
  } catch (const std::runtime_error&) {
  }
  const std::string lock_error = "Internal desktop state lock failed.";
  EXPECT_EQ(ensure_window_watcher(registry_, "w", folders_.workspace()).error(), lock_error);
  EXPECT_EQ(record_file_baseline(registry_, "w", FileChange{}).error(), lock_error);
  EXPECT_EQ(window_brain_cache_file_path(registry_, "w", "x").error(), lock_error);
}

}  // namespace
}  // namespace quorvex::registry
