// The window commands dispatched on a headless application, where the window itself can be
// inspected.

#include "commands/dispatch_invoke.h"

#include "commands/dispatched_answer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "lanes/chat_lane_host.h"
#include "lanes/folder_bindings.h"
#include "lanes/lane_arrangement.h"
#include "platform/headless/headless_backend.h"
#include "ports/app_paths.h"
#include "registry/recent_workspaces.h"
#include "registry/app_registry.h"
#include "registry/window_registry.h"
#include "shell/app.h"
#include "testing/temp_data_home.h"
#include "testing/temp_dir.h"

namespace quorvex::commands {
namespace {

namespace fs = std::filesystem;

class WindowCommands : public ::testing::Test {
 protected:
  WindowCommands() {
    auto backend = platform::make_headless_backend();
    headless_ = backend.get();
    app_ = std::make_unique<shell::App>(std::move(backend),
                                        shell::AppIdentity{"Quorvex", "dev.quorvex.test", "0"});
    shell::WindowConfig main;
    main.label = "main";
    EXPECT_TRUE(app_->create_window(main).ok());
  }

  // Runs the command as the window "main" would call it; the answer's JSON text, or "error: <text>".
  std::string run(const std::string& command, Json args = Json::object()) {
    shell::InvokeCall call;
    call.command = command;
    call.args = std::move(args);
    call.window_label = "main";
    call.app = app_.get();
    const std::optional<shell::Answer> answer = testing::dispatch_and_wait(std::move(call));
    if (!answer) return "no answer";
    return answer->ok ? answer->json_text : "error: " + Json::parse(answer->json_text).get<std::string>();
  }

  std::size_t entry_count() {
    auto windows = registry_->lock_windows();
    return windows.ok() ? (*windows)->size() : 99;
  }

  quorvex::testing::TempDir dir_;
  quorvex::testing::TempDataHome home_;
  platform::HeadlessBackend* headless_ = nullptr;
  std::unique_ptr<shell::App> app_;
  std::shared_ptr<registry::AppRegistry> registry_ = std::make_shared<registry::AppRegistry>();
};

TEST_F(WindowCommands, WorkspaceStateRegistersTheWindowAndFollowsItsRoot) {
  EXPECT_EQ(run("vantor_get_workspace_state"),
            "error: state not managed for key `registry` (type quorvex::registry::AppRegistry) of command "
            "`vantor_get_workspace_state`; register it before the command runs");
  app_->state().manage(registry_);
  app_->state().manage(std::make_shared<lanes::ChatLaneHost>());
  app_->state().manage(std::make_shared<ports::AppPaths>(home_.app_paths()));

  EXPECT_EQ(run("vantor_get_workspace_state"), R"({"active":false,"rootPath":""})");
  EXPECT_EQ(entry_count(), 1u);

  ASSERT_TRUE(registry::ensure_window_watcher(*registry_, "main", dir_.path()).ok());
  const std::string root = fs::canonical(dir_.path()).string();
  EXPECT_EQ(run("vantor_get_workspace_state"), R"({"active":true,"rootPath":")" + root + R"("})");

  try {
    auto held = registry_->lock_windows();
    throw std::runtime_error("poisons the lock");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(run("vantor_get_workspace_state"), "error: Internal desktop state lock failed.");
}

// A window without a folder in this run of the app takes up the workspace opened last, attached as an
// open would attach it, unless it is gone or opening it would rebind a column of split view.
TEST_F(WindowCommands, AWindowWithoutAFolderTakesUpTheWorkspaceOpenedLast) {
  testing::TempDataHome home;
  auto paths = std::make_shared<ports::AppPaths>(home.app_paths());
  auto host = std::make_shared<lanes::ChatLaneHost>(lanes::PersistedLanes{}, *paths);
  host->set_window_watcher_starter([this](const std::string& label, const std::string& folder) -> Status {
    auto attached = registry::ensure_window_watcher(*registry_, label, folder);
    if (!attached.ok()) return Err(attached.error());
    return {};
  });
  app_->state().manage(registry_);
  app_->state().manage(host);
  app_->state().manage(paths);
  const fs::path older = dir_.path() / "older";
  const fs::path last = dir_.path() / "last";
  fs::create_directories(older);
  fs::create_directories(last);
  const std::string inactive = R"({"active":false,"rootPath":""})";

  EXPECT_EQ(run("vantor_get_workspace_state"), inactive) << "no recent workspace";
  ASSERT_TRUE(registry::remember_recent_workspace(*paths, older.string()).ok());
  ASSERT_TRUE(registry::remember_recent_workspace(*paths, last.string()).ok());

  // In split view whose focused column is bound to another folder, nothing is taken up.
  ASSERT_TRUE(lanes::bind_chat_folder(host->lanes(), "c1", older.string()).ok());
  ASSERT_TRUE(lanes::set_window_layout_entry(host->lanes(), "main", true).ok());
  ASSERT_TRUE(lanes::set_window_columns(host->lanes(), "main", {"c1", "c2"}).ok());
  EXPECT_EQ(run("vantor_get_workspace_state"), inactive);
  ASSERT_TRUE(lanes::set_window_layout_entry(host->lanes(), "main", false).ok());

  // While the last workspace is gone (a drive not mounted yet), nothing is taken up, not an older one.
  const fs::path moved = dir_.path() / "moved";
  fs::rename(last, moved);
  EXPECT_EQ(run("vantor_get_workspace_state"), inactive);
  fs::rename(moved, last);

  const std::string root = fs::canonical(last).string();
  const std::string taken = R"({"active":true,"rootPath":")" + root + R"("})";
  EXPECT_EQ(run("vantor_get_workspace_state"), taken);
  {
    auto windows = registry_->lock_windows();
    ASSERT_TRUE(windows.ok());
    EXPECT_EQ((**windows)["main"].workspace_root, fs::path(root)) << "attached as an open attaches it";
  }
  EXPECT_EQ(run("vantor_get_workspace_state"), taken);
}

TEST_F(WindowCommands, TitleIsSetAsGivenAndTheBackgroundStays) {
  EXPECT_EQ(run("vantor_set_window_title", Json{{"title", "  Quorvex \u2014 app  "}}), "null");
  EXPECT_EQ(headless_->window("main")->config.title, "  Quorvex \u2014 app  ");

  const shell::Rgba before = headless_->window("main")->config.background;
  for (const char* hex : {"#ffffff", "", "not a colour"}) {
    EXPECT_EQ(run("vantor_set_window_background", Json{{"hex", hex}}), "null") << hex;
  }
  EXPECT_EQ(headless_->window("main")->config.background, before);
  EXPECT_EQ(run("vantor_set_window_background", Json{{"hex", 7}}).rfind("error: invalid args `hex`", 0), 0u);
}

}  // namespace
}  // namespace quorvex::commands
