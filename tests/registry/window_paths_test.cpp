#include "registry/window_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "paths/brain_paths.h"
#include "paths/path_forms.h"
#include "registry/registry_fixture.h"
#include "testing/file_text.h"

namespace quorvex::registry {
namespace {

namespace fs = std::filesystem;

class WindowPaths : public ::testing::Test {
 protected:
  WindowPaths() { entry_.workspace_root = fs::canonical(folders_.workspace()); }
  const fs::path& root() const { return *entry_.workspace_root; }

  RegistryFolders folders_;
  registry::WindowEntry entry_;
};

TEST_F(WindowPaths, NoWorkspaceNoPaths) {
  registry::WindowEntry empty;
  EXPECT_EQ(window_brain_cache_dir(folders_.app_paths(), empty).error(), "Open a workspace folder before running this command.");
  EXPECT_EQ(resolve_window_path(folders_.app_paths(), empty, "/a").error(), "Open a workspace folder before running this command.");
}

TEST_F(WindowPaths, ResolvesFrontEndPathsInsideTheWorkspace) {
  // The workspace has folders named like the host's own: its rooted paths are its own.
  RegistryFolders::write(root() / "lib" / "x.ts", "x");
  RegistryFolders::write(root() / "usr" / "notes.md", "n");
  const fs::path data = folders_.data_base() / paths::workspace_folder_slug(root());
  struct Case {
    std::string path;
    fs::path expected;  // empty: the escape error
  } cases[] = {
      {"./src/app.ts", root() / "src/app.ts"},
      {"/src/app.ts", root() / "src/app.ts"},
      {" src\\app.ts ", root() / "src/app.ts"},
      {"/", root()},
      {(root() / "lib" / "x.c").string(), root() / "lib" / "x.c"},
      {(root() / "lib" / ".." / "y.c").string(), root() / "y.c"},
      {root().string(), root()},
      {"/.WorkspaceBrain/skills/build.md", data / "skills/build.md"},
      {"/.WorkspaceBrain/memories", data / "memories"},
      {"/.WorkspaceBrainX", root() / ".WorkspaceBrainX"},
      {"..\\secrets", {}},
      {"/src/../../x", {}},
      {"/.WorkspaceBrain/skills/../../x", {}},
      {(folders_.other_workspace() / "x").string(), {}},
      {"/lib/x.ts", root() / "lib" / "x.ts"},
      {"/usr/notes.md", root() / "usr" / "notes.md"},
      {"/opt/x", {}},
      {"/etc/passwd", {}},
  };
  for (const Case& c : cases) {
    auto resolved = resolve_window_path(folders_.app_paths(), entry_, c.path);
    if (c.expected.empty()) {
      ASSERT_FALSE(resolved.ok()) << c.path << " -> " << *resolved;
      EXPECT_EQ(resolved.error(), "Path cannot escape the workspace.") << c.path;
    } else {
      ASSERT_TRUE(resolved.ok()) << c.path << ": " << resolved.error();
      EXPECT_EQ(*resolved, c.expected) << c.path;
    }
  }
  EXPECT_TRUE(fs::is_directory(data));  // the brain data folder is made on use
}

TEST_F(WindowPaths, BrainCacheFolderTakesOverTheLegacyFolder) {
  const fs::path legacy = folders_.cache_base() / paths::workspace_path_hash(root());
  RegistryFolders::write(legacy / "workspace-history.sqlite", "old store");

  auto folder = window_brain_cache_dir(folders_.app_paths(), entry_);
  ASSERT_TRUE(folder.ok()) << folder.error();
  EXPECT_EQ(*folder, folders_.cache_base() / paths::workspace_folder_slug(root()));
  EXPECT_FALSE(fs::exists(legacy));
  EXPECT_EQ(testing::read_text(*folder / "workspace-history.sqlite"), "old store");

  RegistryFolders::write(legacy / "workspace-history.sqlite", "older");  // found again later: left alone
  EXPECT_EQ(*window_brain_cache_dir(folders_.app_paths(), entry_), *folder);
  EXPECT_TRUE(fs::exists(legacy));
  EXPECT_EQ(testing::read_text(*folder / "workspace-history.sqlite"), "old store");
  EXPECT_EQ(*entry_brain_cache_dir_path(folders_.app_paths(), entry_), *folder);
}

TEST(RootedPaths, NormaliseAndCollect) {
  for (const char* text : {"src\\a.ts", "/src/a.ts", "//src/a.ts", "\\src\\a.ts"}) {
    EXPECT_EQ(paths::untrimmed_rooted_path_form(text), "/src/a.ts") << text;
  }
  EXPECT_EQ(paths::untrimmed_rooted_path_form(""), "/");
  EXPECT_EQ(paths::untrimmed_rooted_path_form("///"), "/");

  EXPECT_EQ(payload_paths(Json{{"path", "b"}, {"paths", {"a", "/b", 7}}}),
            (std::vector<std::string>{"/a", "/b"}));
  EXPECT_TRUE(payload_paths(std::nullopt).empty());
  EXPECT_TRUE(payload_paths(Json{{"path", 1}, {"paths", "x"}}).empty());
}

}  // namespace
}  // namespace quorvex::registry
