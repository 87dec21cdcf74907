// vantor_open_path_with_system against the calling window's workspace root in the desktop
// registry, with a stand-in xdg-open first on PATH.

#include "commands/dispatch_invoke.h"

#include "commands/dispatched_answer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/headless/headless_backend.h"
#include "ports/app_settings.h"
#include "registry/app_registry.h"
#include "registry/window_registry.h"
#include "shell/app.h"
#include "system/stub_program.h"
#include "testing/temp_dir.h"

namespace quorvex::commands {
namespace {

namespace fs = std::filesystem;

shell::Answer call_now(shell::App& app, const std::string& window, const Json& args) {
  shell::InvokeCall call;
  call.command = "vantor_open_path_with_system";
  call.args = args;
  call.window_label = window;
  call.app = &app;
  return testing::dispatch_and_wait(std::move(call)).value_or(shell::Answer{});
}

TEST(SystemCommands, OpenWithSystemFollowsTheCallingWindowsWorkspace) {
  quorvex::testing::TempDir dir;
  const fs::path record = dir.path() / "record";
  system::write_recording_stub(dir.path() / "bin", "xdg-open", record);
  fs::create_directories(dir.path() / "ws" / "site");
  std::ofstream(dir.path() / "ws" / "site" / "index.html") << "<p>";
  const fs::path page = fs::canonical(dir.path() / "ws" / "site" / "index.html");

  shell::App app(platform::make_headless_backend(),
                 shell::AppIdentity{"Quorvex", "dev.quorvex.test", "0.0.0"});
  auto registry = std::make_shared<registry::AppRegistry>();
  app.state().manage(registry);
  // The stand-in opener comes first on the application's search path.
  ports::AppSettings settings;
  settings.search_path = (dir.path() / "bin").string() + ":/usr/bin:/bin";
  app.state().manage(std::make_shared<ports::AppSettings>(settings));
  ASSERT_TRUE(registry::ensure_window_watcher(*registry, "workspace-1", dir.path() / "ws").ok());

  const shell::Answer elsewhere = call_now(app, "main", Json{{"path", page.string()}});
  EXPECT_FALSE(elsewhere.ok);
  EXPECT_EQ(Json::parse(elsewhere.json_text),
            "Only files inside an open workspace can be opened with the system's handler.");

  const shell::Answer opened = call_now(app, "workspace-1", Json{{"path", page.string()}});
  EXPECT_TRUE(opened.ok) << opened.json_text;
  EXPECT_EQ(opened.json_text, "null");
  auto text = system::await_record(record);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("\n[" + page.string() + "]\n"), std::string::npos) << *text;
  app.runtime().shutdown();
}

}  // namespace
}  // namespace quorvex::commands
