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

#include "platform/headless/headless_backend.h"
#include "registry/app_registry.h"
#include "registry/window_registry.h"
#include "shell/app.h"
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
  platform::HeadlessBackend* headless_ = nullptr;
  std::unique_ptr<shell::App> app_;
  std::shared_ptr<registry::AppRegistry> registry_ = std::make_shared<registry::AppRegistry>();
};

TEST_F(WindowCommands, WorkspaceStateRegistersTheWindowAndFollowsItsRoot) {
  EXPECT_EQ(run("vantor_get_workspace_state"),
            "error: state not managed for key `registry` (type quorvex::registry::AppRegistry) of command "
            "`vantor_get_workspace_state`; register it before the command runs");
  app_->state().manage(registry_);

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
