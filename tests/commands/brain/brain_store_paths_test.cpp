// Finding the brain stores of a window and of a chat bound to its folder.

#include "commands/brain/brain_store_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lanes/chat_lane_persist.h"
#include "lanes/folder_bindings.h"
#include "paths/brain_paths.h"
#include "registry/window_registry.h"
#include "testing/temp_data_home.h"

namespace quorvex::commands {
namespace {

namespace fs = std::filesystem;

class BrainStorePaths : public ::testing::Test {
 protected:
  quorvex::testing::TempDataHome dir_;
  lanes::ChatLaneHost lanes_{lanes::PersistedLanes{}, dir_.app_paths()};
};

TEST_F(BrainStorePaths, ChatStoreFollowsTheBindingOfTheTrimmedId) {
  const fs::path folder = dir_.path() / "alpha";
  fs::create_directories(folder);
  auto bound = lanes::bind_chat_folder(lanes_.lanes(), " chat-1 ", "  " + folder.string() + "  ");
  ASSERT_TRUE(bound.ok()) << bound.error();
  EXPECT_EQ(bound->chat_id, "chat-1");
  EXPECT_EQ(bound->main.folder, folder.string());

  auto chat_store = chat_brain_db_path(lanes_, "\tchat-1 ");
  ASSERT_TRUE(chat_store.ok());
  EXPECT_EQ(*chat_store, *paths::workspace_history_db_path_for_root(dir_.app_paths(), folder));
  EXPECT_EQ(*chat_brain_db_path(lanes_, "other"), *paths::unbound_brain_db_path(dir_.app_paths()));
  EXPECT_EQ(chat_brain_db_path(lanes_, "  ").error(), "Chat id is required for brain I/O.");

  // The binding is written to the bindings file.
  auto saved = lanes::chat_lane_bindings_path(dir_.app_paths());
  ASSERT_TRUE(saved.ok());
  EXPECT_TRUE(fs::exists(*saved));
}

TEST_F(BrainStorePaths, BindingKeepsTheSameFolderAndRefusesAnother) {
  const std::string folder = (dir_.path() / "alpha").string();
  fs::create_directories(folder);  // other spellings of a folder are the same only when it exists
  auto bind = [this](std::string_view id, const std::string& path) {
    return lanes::bind_chat_folder(lanes_.lanes(), id, path);
  };
  ASSERT_TRUE(bind("c", folder).ok());
  EXPECT_TRUE(bind("c", folder + "/").ok());
  EXPECT_TRUE(bind("c", folder + "/./").ok());
  const std::string elsewhere = (dir_.path() / "elsewhere").string();
  fs::create_directories(elsewhere);
  EXPECT_EQ(bind("c", elsewhere).error(),
            "Chat `c` is already bound to `" + folder + "`; cannot rebind to `" + elsewhere + "`.");
  EXPECT_EQ(bind(" ", folder).error(), "Chat id is required.");
  EXPECT_EQ(bind("d", "  ").error(), "Chat folder binding requires a non-empty folder path.");
  EXPECT_EQ(lanes_.lanes().bindings.lock_or_fatal()->size(), 1u);
  EXPECT_EQ(*chat_brain_db_path(lanes_, "c"), *paths::workspace_history_db_path_for_root(dir_.app_paths(), folder));
}

TEST_F(BrainStorePaths, WindowStoreNeedsAnOpenWorkspace) {
  registry::AppRegistry registry(dir_.app_paths());
  EXPECT_EQ(registry::window_brain_db_path(registry, "main").error(),
            "Open a workspace folder before running this command.");
  EXPECT_EQ(registry.lock_windows_or_fatal()->count("main"), 1u) << "the entry is created on the way";
  const fs::path folder = dir_.path() / "alpha";
  (*registry.lock_windows_or_fatal())["main"].workspace_root = folder;
  auto cache_dir = registry::window_brain_cache_path(registry, "main");
  ASSERT_TRUE(cache_dir.ok());
  EXPECT_FALSE(fs::exists(*cache_dir));
  EXPECT_EQ(registry::window_blocks_db_path(registry, "main")->parent_path(), *cache_dir);
  EXPECT_EQ(*registry::window_brain_db_path(registry, "main"), *cache_dir / "workspace-history.sqlite");
}

}  // namespace
}  // namespace quorvex::commands
