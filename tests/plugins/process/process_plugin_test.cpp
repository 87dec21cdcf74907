#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "plugins/plugin_call.h"
#include "plugins/plugins.h"
#include "shell/app.h"

namespace quorvex::plugins {
namespace {
using test::call_plugin;

TEST(ProcessPlugin, ExitEndsTheApplicationWithTheCode) {
  shell::App app(platform::make_headless_backend(), shell::AppIdentity{"Quorvex", "dev.quorvex.tests", "0.4.79"},
                 runtime::RuntimeOptions{1, 1});
  app.add_plugin(make_process_plugin());
  std::promise<shell::Answer> answer;
  app.set_setup_hook([&](shell::App& running) {
    shell::InvokeCall call;
    call.command = "plugin:process|exit";
    call.args = Json{{"code", 7}};
    call.window_label = "main";
    call.responder = shell::Responder([&answer](shell::Answer a) { answer.set_value(std::move(a)); });
    running.dispatch(std::move(call));
    return Status{};
  });
  shell::WindowConfig main;
  main.label = "main";
  EXPECT_EQ(app.run({main}), 7);
  auto future = answer.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  const shell::Answer received = future.get();
  EXPECT_TRUE(received.ok);
  EXPECT_EQ(received.json_text, "null");
  EXPECT_FALSE(app.restart_requested());
}

// The restart ends the application marked as a restart, answered first, when its check says the
// program can start again; else it is refused with the check's reason and the application runs on.
TEST(ProcessPlugin, RestartEndsTheApplicationOnlyWhenItsProgramCanStartAgain) {
  struct Case {
    const char* what;
    std::optional<std::string> refusal;  // the check's; none: no check at all
    bool has_check;
    bool restarts;
    std::string error;
  };
  const std::vector<Case> cases{
      {"the program can start", std::nullopt, true, true, ""},
      {"the program is gone", "could not start /gone/quorvex again: No such file or directory", true, false,
       "could not start /gone/quorvex again: No such file or directory"},
      {"nothing to start", std::nullopt, false, false, "this application cannot start itself again"},
  };
  for (const Case& c : cases) {
    shell::App app(platform::make_headless_backend(), shell::AppIdentity{"Quorvex", "dev.quorvex.tests", "0.4.79"},
                   runtime::RuntimeOptions{1, 1});
    app.add_plugin(make_process_plugin());
    if (c.has_check) {
      app.set_restart_check([refusal = c.refusal]() -> Status {
        if (refusal) return Err(*refusal);
        return {};
      });
    }
    std::promise<shell::Answer> answer;
    app.set_setup_hook([&](shell::App& running) {
      shell::InvokeCall call;
      call.command = "plugin:process|restart";
      call.window_label = "main";
      call.responder = shell::Responder([&answer, &running, restarts = c.restarts](shell::Answer a) {
        answer.set_value(std::move(a));
        // Refused, the application runs on until it is told to end.
        if (!restarts) running.exit(3);
      });
      running.dispatch(std::move(call));
      return Status{};
    });
    shell::WindowConfig main;
    main.label = "main";
    EXPECT_EQ(app.run({main}), c.restarts ? 0 : 3) << c.what;
    auto future = answer.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(0)), std::future_status::ready) << c.what;
    const shell::Answer received = future.get();
    EXPECT_EQ(received.ok, c.restarts) << c.what;
    EXPECT_EQ(app.restart_requested(), c.restarts) << c.what;
    if (!c.restarts) {
      EXPECT_NE(received.json_text.find(c.error), std::string::npos) << c.what << ": " << received.json_text;
    }
  }
}

TEST(ProcessPlugin, RefusesWhatItCannotDo) {
  auto plugin = make_process_plugin();
  EXPECT_EQ(plugin->name(), "process");
  EXPECT_EQ(call_plugin(*plugin, "exit", Json{{"code", 1}}).error(), "the application is not running");
  EXPECT_EQ(call_plugin(*plugin, "restart").error(), "the application is not running");
  EXPECT_EQ(call_plugin(*plugin, "kill").error(), "Command plugin:process|kill not found");
  EXPECT_NE(plugin->page_script().find("relaunch"), std::string::npos);
}

}  // namespace
}  // namespace quorvex::plugins
