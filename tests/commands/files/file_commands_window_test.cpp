// The file commands against an application whose window has a workspace open: the
// baselines the window's changes leave and the review of them, the tree of the
// window's workspace, and a state object that start-up never registered.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>

#include "commands/dispatch_invoke.h"
#include "lanes/chat_lane_host.h"
#include "platform/headless/headless_backend.h"
#include "registry/app_registry.h"
#include "shell/app.h"
#include "testing/temp_data_home.h"
#include "workspace/edit_attribution.h"
#include "workspace/tree_generations.h"
#include "workspace/workspace_index_locks.h"

namespace quorvex::commands {
namespace {
namespace fs = std::filesystem;

class FileCommandsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path() / "ws";
    fs::create_directories(root_);
  }

  void TearDown() override { app_.runtime().shutdown(); }

  void open_workspace() {
    auto registry = std::make_shared<registry::AppRegistry>(dir_.app_paths());
    (*registry->lock_windows().value())["main"].workspace_root = root_;
    app_.state().manage(registry);
    app_.state().manage(std::make_shared<lanes::ChatLaneHost>(lanes::PersistedLanes{}, dir_.app_paths()));
    app_.state().manage(std::make_shared<workspace::WorkspaceIndexLocks>());
    app_.state().manage(std::make_shared<workspace::TreeGenerations>());
    app_.state().manage(std::make_shared<workspace::EditAttribution>());
  }

  // Sends the call and waits (bounded) for its answer.
  shell::Answer call(const std::string& command, Json args = Json::object()) {
    std::promise<shell::Answer> answered;
    auto future = answered.get_future();
    shell::InvokeCall invoke;
    invoke.command = command;
    invoke.args = std::move(args);
    invoke.window_label = "main";
    invoke.app = &app_;
    invoke.responder =
        shell::Responder([&answered](shell::Answer answer) { answered.set_value(std::move(answer)); });
    EXPECT_TRUE(dispatch_invoke(invoke));
    if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
      return {false, "\"no answer\""};
    return future.get();
  }

  Json value_of(const std::string& command, Json args = Json::object()) {
    const shell::Answer answer = call(command, std::move(args));
    EXPECT_TRUE(answer.ok) << command << ": " << answer.json_text;
    return Json::parse(answer.json_text);
  }

  Json in_root(Json args) {
    args["workspaceRootPath"] = root_.string();
    return args;
  }

  quorvex::testing::TempDataHome dir_;
  fs::path root_;
  shell::App app_{platform::make_headless_backend(),
                  shell::AppIdentity{"Quorvex", "dev.quorvex.test", "0.0.0"}};
};

TEST_F(FileCommandsWindow, ReviewShowsTheWindowsChangesSinceTheirFirstBaseline) {
  open_workspace();
  std::ofstream(root_ / "app.ts") << "one\ntwo";
  std::ofstream(root_ / "gone.txt") << "x\ny";
  value_of("vantor_write_file", in_root({{"path", "app.ts"}, {"content", "one\n2"}}));
  value_of("vantor_write_file", in_root({{"path", "app.ts"}, {"content", "one\nTWO\nthree"}}));
  value_of("vantor_write_file", in_root({{"path", "new/b.md"}, {"content", "a\nb"}}));
  value_of("vantor_delete_file", in_root({{"path", "gone.txt"}}));
  value_of("vantor_move_path", in_root({{"fromPath", "new/b.md"}, {"toPath", "b.md"}}));
  // The new file's baseline is the empty text, and nothing is left at its old path.

  EXPECT_EQ(value_of("vantor_review_workspace_diffs", {{"args", nullptr}}),
            "Workspace Diffs\n- /app.ts modified +2 -1\n- /gone.txt modified +1 -2");
  EXPECT_EQ(value_of("vantor_review_workspace_diffs", {{"args", {{"paths", {"/gone.txt"}}}}}),
            "Workspace Diffs\n- /gone.txt modified +1 -2\n\n### /gone.txt\n```diff\n"
            "--- a/gone.txt\n+++ b/gone.txt\n-x\n+\n-y\n```");

  const Json tree = value_of("vantor_build_file_tree");
  EXPECT_EQ(tree["rootFileCount"], 2);
}

TEST_F(FileCommandsWindow, UnregisteredStateIsAnsweredNotFatal) {
  const shell::Answer answer = call("vantor_read_file", {{"path", "a.txt"}});
  EXPECT_FALSE(answer.ok);
  const std::string text = Json::parse(answer.json_text).get<std::string>();
  EXPECT_EQ(text,
            "state not managed for key `lanes` (type quorvex::lanes::ChatLaneHost) of command `vantor_read_file`; "
            "register it before the command runs");
}

}  // namespace
}  // namespace quorvex::commands
