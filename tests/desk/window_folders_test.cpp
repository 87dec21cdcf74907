#include "desk/window_folders.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "desk/desk_test_app.h"
#include "lanes/folder_bindings.h"
#include "lanes/lane_arrangement.h"
#include "registry/window_registry.h"

namespace quorvex::desk {
namespace {

TEST(ThreadIdOf, TrimmedNonBlankStringIdsOnly) {
  const struct {
    Json thread;
    std::optional<std::string> id;
  } cases[] = {
      {Json{{"id", "thread-1"}}, "thread-1"},
      {Json{{"id", "  thread-2 \n"}}, "thread-2"},
      {Json{{"id", "   "}}, std::nullopt},
      {Json{{"id", 7}}, std::nullopt},
      {Json{{"id", nullptr}}, std::nullopt},
      {Json{{"title", "x"}}, std::nullopt},
      {Json::array({"id"}), std::nullopt},
      {Json(nullptr), std::nullopt},
  };
  for (const auto& each : cases) EXPECT_EQ(thread_id_of(each.thread), each.id) << each.thread.dump();
}

TEST(WindowFolders, DeskFolderFirstThenTheRegistryRoot) {
  DeskTestApp t;
  EXPECT_EQ(desk_folder_for_window(t.ctx(), "main"), std::nullopt);
  EXPECT_EQ(window_workspace_folder(t.ctx(), "main"), std::nullopt);

  const std::string root = t.folder("root");
  ASSERT_TRUE(registry::ensure_window_watcher(t.registry(), "main", root).ok());
  EXPECT_EQ(desk_folder_for_window(t.ctx(), "main"), std::nullopt);
  EXPECT_EQ(window_workspace_folder(t.ctx(), "main"), root);

  // A desk chat without a binding gives no desk folder.
  ASSERT_TRUE(lanes::set_desk_chat(t.lanes(), "main", "desk").ok());
  EXPECT_EQ(desk_folder_for_window(t.ctx(), "main"), std::nullopt);

  const std::string desk = t.folder("desk-folder");
  ASSERT_TRUE(lanes::bind_chat_folder(t.lanes(), "desk", " " + desk + " ").ok());
  EXPECT_EQ(desk_folder_for_window(t.ctx(), "main"), desk);
  EXPECT_EQ(window_workspace_folder(t.ctx(), "main"), desk);
  EXPECT_EQ(window_workspace_folder(t.ctx(), "other"), std::nullopt);
}

}  // namespace
}  // namespace quorvex::desk
