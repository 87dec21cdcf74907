// Where a window-started turn comes from: the window's own command path marks its start local, so that
// the window's own MCP servers (those that start a process among them) reach the turn.

#include "commands/dispatch_invoke.h"

#include "commands/dispatched_answer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "lanes/chat_lane_host.h"
#include "platform/headless/headless_backend.h"
#include "shell/app.h"
#include "testing/temp_data_home.h"
#include "agent/turn/host_turn_dispatch.h"
#include "agent/turn/host_turn_launcher.h"

namespace quorvex::commands {
namespace {

using records::stored::McpServerOrigin;

TEST(HostTurnStartOrigin, TheWindowsOwnStartIsLocal) {
  quorvex::testing::TempDataHome home;
  shell::App app(platform::make_headless_backend(), shell::AppIdentity{"Quorvex", "dev.quorvex.test", "0"});
  shell::WindowConfig main;
  main.label = "main";
  ASSERT_TRUE(app.create_window(main).ok());
  app.state().manage(std::make_shared<lanes::ChatLaneHost>(lanes::PersistedLanes{}, home.app_paths()));
  app.state().manage(std::make_shared<turn::HostTurnDispatch>(turn::new_host_turn_dispatch()));
  auto launcher = std::make_shared<turn::HostTurnLauncher>();
  app.state().manage(launcher);

  shell::InvokeCall call;
  call.command = "vantor_host_chat_turn_start";
  // A request cannot say where it came from: an origin member is not read.
  call.args = Json{{"request", {{"threadId", "chat-1"}, {"text", "hi"}, {"origin", "remote"}}}};
  call.window_label = "main";
  call.app = &app;
  const std::optional<shell::Answer> answer = testing::dispatch_and_wait(std::move(call));
  ASSERT_TRUE(answer);
  ASSERT_TRUE(answer->ok) << answer->json_text;

  std::optional<turn::HostChatTurnStart> kept = launcher->take_kept("chat-1");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->origin, McpServerOrigin::kLocalWindow);
}

}  // namespace
}  // namespace quorvex::commands
