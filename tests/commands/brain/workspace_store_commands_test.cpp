// The workspace store commands on the brain folder of the window's workspace.

#include "commands/brain/workspace_store_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "brain_command_app.h"
#include "paths/brain_paths.h"
#include "testing/file_text.h"

namespace quorvex::commands {
namespace {

namespace fs = std::filesystem;
using testing::BrainCommandApp;

TEST(WorkspaceStoreCommands, EveryCommandNeedsTheWindowsWorkspace) {
  BrainCommandApp app;
  for (const char* command : {"vantor_workspace_brain_sqlite_exists", "vantor_workspace_blocks_sqlite_exists",
                              "vantor_reset_workspace_brain_cache"}) {
    EXPECT_EQ(app.error(command), "Open a workspace folder before running this command.") << command;
  }
  EXPECT_EQ(app.error("vantor_fetch_workspace_blocks_by_ids", {{"ids", Json::array()}}),
            "Open a workspace folder before running this command.");
  EXPECT_EQ(app.error("vantor_fetch_workspace_blocks_by_ids"),
            "command vantor_fetch_workspace_blocks_by_ids missing required key ids");
  EXPECT_EQ(app.error("vantor_write_workspace_brain_debug_file", {{"path", "a.txt"}}),
            "command vantor_write_workspace_brain_debug_file missing required key content");
}

TEST(WorkspaceStoreCommands, ExistenceDebugFilesAndReset) {
  BrainCommandApp app;
  const fs::path folder = app.workspace("alpha");
  app.open_workspace(folder);
  auto brain_dir = paths::workspace_brain_dir(app.app_paths(), folder);
  ASSERT_TRUE(brain_dir.ok());
  fs::remove_all(*brain_dir);

  EXPECT_EQ(app.value("vantor_workspace_brain_sqlite_exists"), false);
  EXPECT_EQ(app.value("vantor_workspace_blocks_sqlite_exists"), false);
  EXPECT_TRUE(fs::is_directory(*brain_dir)) << "finding the path creates the brain folder";
  app.value("vantor_desktop_brain_load_index");
  EXPECT_EQ(app.value("vantor_workspace_brain_sqlite_exists"), true);

  EXPECT_EQ(app.value("vantor_fetch_workspace_blocks_by_ids", {{"ids", {"a", "b"}}}), Json::array());
  EXPECT_EQ(app.value("vantor_fetch_workspace_blocks_by_paths", {{"paths", {"src/a.ts"}}}), Json::array());

  for (const char* path : {"a/./b", "/a/b", "\\a\\b", "a//b/"}) {
    EXPECT_TRUE(
        app.value("vantor_write_workspace_brain_debug_file", {{"path", path}, {"content", path}}).is_null());
    EXPECT_EQ(quorvex::testing::read_text(*brain_dir / "a" / "b"), path);
  }
  struct Case {
    const char* path;
    const char* error;
  };
  for (const Case& c : {Case{"../escape", "WorkspaceBrain cache path must be relative."},
                        Case{"a/../../b", "WorkspaceBrain cache path must be relative."},
                        Case{"C:/x", "WorkspaceBrain cache path must be relative."},
                        Case{"/./", "WorkspaceBrain cache path is empty."},
                        Case{"", "WorkspaceBrain cache path is empty."}}) {
    EXPECT_EQ(app.error("vantor_write_workspace_brain_debug_file", {{"path", c.path}, {"content", "x"}}),
              c.error)
        << c.path;
  }
  EXPECT_FALSE(fs::exists(*brain_dir / ".." / "escape"));
  // A colon further in is a plain file name here.
  EXPECT_TRUE(
      app.value("vantor_write_workspace_brain_debug_file", {{"path", "logs/run:1.txt"}, {"content", ""}})
          .is_null());
  EXPECT_TRUE(fs::exists(*brain_dir / "logs" / "run:1.txt"));

  EXPECT_EQ(app.value("vantor_reset_workspace_brain_cache"), true);
  EXPECT_TRUE(fs::is_directory(*brain_dir));
  EXPECT_TRUE(fs::is_empty(*brain_dir));
  fs::remove_all(*brain_dir);
  EXPECT_EQ(app.value("vantor_reset_workspace_brain_cache"), true);
  EXPECT_TRUE(fs::is_empty(*brain_dir));
  // A brain folder still under its old name is taken over and emptied with it: no old store outlives a reset.
  fs::remove_all(*brain_dir);
  const fs::path legacy = brain_dir->parent_path() / paths::workspace_path_hash(folder);
  quorvex::testing::write_text(legacy / "workspace-history.sqlite", "old");
  EXPECT_EQ(app.value("vantor_reset_workspace_brain_cache"), true);
  EXPECT_FALSE(fs::exists(legacy));
  EXPECT_TRUE(fs::is_directory(*brain_dir));
  EXPECT_TRUE(fs::is_empty(*brain_dir));
  // The store comes back on its next use.
  EXPECT_EQ(app.value("vantor_desktop_brain_load_index")["threads"], Json::array());
  EXPECT_EQ(app.value("vantor_workspace_brain_sqlite_exists"), true);
}

}  // namespace
}  // namespace quorvex::commands
