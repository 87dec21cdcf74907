#include "desk/workspace_open.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "desk/desk_test_app.h"

namespace quorvex::desk {
namespace {

namespace fs = std::filesystem;

TEST(OpenOrCreateWorkspace, CancelledPickedAndRefusedFolders) {
  DeskTestApp t;
  const std::string folder = t.folder("app");
  const fs::path link = fs::path(t.folder("links")) / "app-link";
  fs::create_directory_symlink(folder, link);
  t.backend().queue_dialog_answer(std::nullopt);
  t.backend().queue_dialog_answer(link);
  t.backend().queue_dialog_answer(fs::path(folder) / "missing");
  t.backend().queue_dialog_answer(fs::path("/"));

  auto picks = t.run_task_in_loop<std::vector<Result<FolderPickResult>>>(
      [&t](shell::App& app) -> runtime::Task<std::vector<Result<FolderPickResult>>> {
        std::vector<Result<FolderPickResult>> picked;
        for (int i = 0; i < 4; ++i) {
          std::string window = "main";  // named: no temporary inside the co_await expression
          picked.push_back(co_await open_or_create_workspace(t.ctx(), app.runtime(), std::move(window)));
        }
        co_return picked;
      });
  ASSERT_EQ(picks.size(), 4u);

  ASSERT_TRUE(picks[0].ok()) << picks[0].error();
  EXPECT_EQ(to_json(*picks[0]).dump(), R"({"cancelled":true,"folder":""})");
  ASSERT_TRUE(picks[1].ok()) << picks[1].error();
  EXPECT_EQ(to_json(*picks[1]).dump(), "{\"cancelled\":false,\"folder\":\"" + folder + "\"}");
  EXPECT_EQ(picks[2].error(), "Workspace folder does not exist.");
  EXPECT_EQ(picks[3].error(), "Open a project folder \u2014 the filesystem root cannot be a Quorvex workspace.");

  // Only the chosen folder is announced, for the calling window; nothing is attached.
  ASSERT_EQ(t.events().size(), 1u);
  EXPECT_EQ(t.events()[0].event, "vantor://open-workspace");
  EXPECT_EQ(t.events()[0].payload, (Json{{"active", true}, {"rootPath", folder}, {"windowLabel", "main"}}));
  EXPECT_EQ(t.registry_root("main"), "");
}

}  // namespace
}  // namespace quorvex::desk
