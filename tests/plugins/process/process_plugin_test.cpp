#include <gtest/gtest.h>

#include <future>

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
