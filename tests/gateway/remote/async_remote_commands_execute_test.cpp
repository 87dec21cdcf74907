// The long-running remote commands against real terminal sessions of a workspace window: execute
// with its output stream, waits on a session, and their cancellation by message id.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "agent/core/window_terminal_hosts.h"
#include "terminal/terminal_host.h"
#include "testing/eventually.h"
#include "testing/remote_command_app.h"

namespace fs = std::filesystem;

namespace quorvex::gateway::remote {
namespace {

using quorvex::testing::eventually;
using quorvex::testing::KeptReplies;
using quorvex::testing::RemoteCommandApp;
using namespace std::chrono_literals;

constexpr const char* kNoOpenProjectText = "Remote Control can only target an open project folder.";

class RemoteAsync : public ::testing::Test {
 protected:
  std::shared_ptr<terminal::TerminalHost> window_host() {
    return remote_.app().state().get<tools::WindowTerminalHosts>().host_for(remote_.window());
  }
  // A session of the window's terminal started as the window starts its own.
  std::string start_window_session(const std::string& command) {
    auto started = window_host()->start_terminal_session(command, remote_.folder(), {}, {}, {});
    EXPECT_TRUE(started.ok()) << started.error();
    return started.ok() ? started->session_id : std::string();
  }
  // Cancels the command once it is filed (it is filed once its session started).
  GatewayCommandResult cancel_when_filed(const std::string& message_id) {
    GatewayCommandResult answer;
    EXPECT_TRUE(eventually([&] {
      answer = remote_.dispatch("command_cancel", {{"cancelMessageId", message_id}});
      return answer.text == "cancelled";
    })) << answer.text;
    return answer;
  }

  RemoteCommandApp remote_;
};

TEST_F(RemoteAsync, ExecuteAnswersWithTheCompletionOfItsSession) {
  auto replies = remote_.start("execute", "m-echo", {{"command", "echo remote-hello"}});
  const GatewayCommandResult answer = replies->result();
  EXPECT_EQ(answer.type, "done") << answer.text;
  EXPECT_NE(answer.text.find("remote-hello"), std::string::npos) << answer.text;
  EXPECT_TRUE(answer.extra.is_null());
  EXPECT_TRUE(replies->executed());
  EXPECT_TRUE(replies->in_order());
  EXPECT_EQ(remote_.dispatch("command_cancel", {{"cancelMessageId", "m-echo"}}).text,
            "no matching in-flight command");
}

TEST_F(RemoteAsync, ExecuteStreamsTheOutputWrittenSinceTheLastLook) {
  auto replies = remote_.start(
      "execute", "m-stream", {{"command", "for i in 1 2 3 4 5 6; do echo line-$i; sleep 0.15; done; sleep 0.4"}});
  const GatewayCommandResult answer = replies->result();
  ASSERT_EQ(answer.type, "done") << answer.text;
  EXPECT_TRUE(replies->executed());
  EXPECT_TRUE(replies->in_order());

  const auto outputs = replies->outputs();
  ASSERT_GE(outputs.size(), 2u);
  for (const auto& output : outputs) EXPECT_FALSE(output.text.empty());
  for (std::size_t i = 1; i < outputs.size(); ++i) {
    EXPECT_GE(outputs[i].at - outputs[i - 1].at, 90ms) << "at most one output response per interval";
  }
  // The last output was written well before the end, so every line went out, each once.
  const std::string all = replies->all_output();
  for (int i = 1; i <= 6; ++i) {
    const std::string line = "line-" + std::to_string(i);
    const auto first = all.find(line);
    EXPECT_NE(first, std::string::npos) << line << " in " << all;
    EXPECT_EQ(all.find(line, first + 1), std::string::npos) << line << " twice in " << all;
  }
}

TEST_F(RemoteAsync, ExecuteStreamsLargeOutputWhole) {
  auto replies = remote_.start("execute", "m-yes", {{"command", "yes | head -c 200000; sleep 0.5"}});
  ASSERT_EQ(replies->result().type, "done");
  const std::string all = replies->all_output();
  EXPECT_EQ(std::count(all.begin(), all.end(), 'y'), 100000);
}

TEST_F(RemoteAsync, CancellingAnExecuteAnswersBothSidesAndStopsTheSession) {
  auto replies = remote_.start("execute", "m-sleep", {{"command", "sleep 30"}});
  const GatewayCommandResult cancelled = cancel_when_filed("m-sleep");
  EXPECT_EQ(cancelled.type, "done");

  const GatewayCommandResult answer = replies->result();
  EXPECT_EQ(answer.type, "error");
  EXPECT_EQ(answer.text, "cancelled");
  EXPECT_TRUE(replies->executed());
  EXPECT_TRUE(eventually([&] { return window_host()->session_count() == 0; })) << "the session is stopped";
  EXPECT_EQ(remote_.dispatch("command_cancel", {{"cancelMessageId", "m-sleep"}}).text,
            "no matching in-flight command");
}

TEST_F(RemoteAsync, ExecuteForAChatRunsInItsBoundFolder) {
  remote_.open_desk_chat("chat-bound");
  fs::create_directories(remote_.folder() / "src");
  auto replies = remote_.start("execute", "m-chat", {{"command", "cd src && pwd"}, {"threadId", "chat-bound"}});
  const GatewayCommandResult answer = replies->result();
  ASSERT_EQ(answer.type, "done") << answer.text;
  EXPECT_NE(answer.text.find((remote_.folder() / "src").string()), std::string::npos) << answer.text;
}

TEST_F(RemoteAsync, ExecuteRefusals) {
  const fs::path elsewhere = remote_.root() / "elsewhere";
  fs::create_directories(elsewhere);
  struct Case {
    const char* name;
    Json payload;
    std::string error_start;
  };
  const Case cases[] = {
      {"no command", Json::object(), "command is required"},
      {"a folder no window has open", {{"command", "echo hi"}, {"workspaceRootPath", elsewhere.string()}},
       "Canvas folder"},
      {"a path outside the folder", {{"command", "cat /etc/hostname"}}, "Shell path escapes the bound folders"},
      {"a cd out of the folder", {{"command", "cd .. && ls"}}, ""},
      {"a chat without a folder", {{"command", "echo hi"}, {"threadId", "chat-unbound"}}, "Chat `chat-unbound`"},
  };
  for (const Case& c : cases) {
    auto replies = remote_.start("execute", std::string("m-") + c.name, c.payload);
    const GatewayCommandResult answer = replies->result();
    EXPECT_EQ(answer.type, "error") << c.name << ": " << answer.text;
    EXPECT_EQ(answer.text.rfind(c.error_start, 0), 0u) << c.name << ": " << answer.text;
    EXPECT_TRUE(replies->outputs().empty()) << c.name;
    EXPECT_TRUE(replies->executed()) << c.name;
  }
  EXPECT_EQ(window_host()->session_count(), 0u) << "nothing started";
}

TEST_F(RemoteAsync, CommandsOfAWindowWithoutItsWorkspaceAreRefusedFirst) {
  remote_.close_workspace();
  for (const char* type : {"execute", "terminal_await_completion", "terminal_await_boundary"}) {
    // Given all they need but the workspace (an await not even its session id).
    const Json payload = std::string(type) == "execute" ? Json{{"command", "echo hi"}} : Json::object();
    auto replies = remote_.start(type, std::string("m-closed-") + type, payload);
    EXPECT_EQ(replies->result().text, kNoOpenProjectText) << type;
    EXPECT_TRUE(replies->executed()) << type;
  }
}

TEST_F(RemoteAsync, AwaitingNeedsAKnownSessionOfTheWindow) {
  EXPECT_EQ(remote_.start("terminal_await_completion", "m-a1", Json::object())->result().text,
            "sessionId is required");
  EXPECT_EQ(remote_.start("terminal_await_completion", "m-a2", {{"sessionId", "desktoppty_unknown"}})->result().text,
            std::string(terminal::kSessionNotFound));
  const std::string other = start_window_session("sleep 0.2");
  EXPECT_EQ(remote_.start("terminal_await_completion", "m-a3", {{"session_id", other}, {"windowLabel", "no-such"}})
                ->result()
                .type,
            "done")
      << "an unknown window label falls back to the focused window, which is the project window";
}

TEST_F(RemoteAsync, AwaitCompletionAnswersWithTheSessionsReport) {
  const std::string session = start_window_session("sleep 0.3; echo awaited-output");
  auto replies = remote_.start("terminal_await_completion", "m-wait", {{"sessionId", session}});
  const GatewayCommandResult answer = replies->result();
  EXPECT_EQ(answer.type, "done") << answer.text;
  EXPECT_NE(answer.text.find("awaited-output"), std::string::npos) << answer.text;
  EXPECT_TRUE(replies->outputs().empty()) << "only execute streams output";
  EXPECT_TRUE(replies->executed());
}

TEST_F(RemoteAsync, CancellingAnAwaitStopsTheSessionItWaitsOn) {
  const std::string session = start_window_session("sleep 30");
  auto replies = remote_.start("terminal_await_completion", "m-wait-cancel", {{"sessionId", session}});
  cancel_when_filed("m-wait-cancel");
  EXPECT_EQ(replies->result().text, "cancelled");
  EXPECT_TRUE(eventually([&] { return window_host()->find_session(session) == nullptr; }));
}

TEST_F(RemoteAsync, OtherTypesStartedAsLongRunningAreAnsweredByTheDispatcher) {
  auto replies = remote_.start("ping", "m-ping", Json::object());
  const GatewayCommandResult answer = replies->result();
  EXPECT_EQ(answer.type, "pong");
  EXPECT_TRUE(replies->executed());
}

TEST_F(RemoteAsync, TerminalStopAndReadActOnTheWindowsSessions) {
  const std::string session = start_window_session("sleep 30");
  const GatewayCommandResult stopped = remote_.dispatch("terminal_stop", {{"sessionId", session}});
  EXPECT_EQ(stopped.type, "done") << stopped.text;
  EXPECT_NE(stopped.text.find("stopped"), std::string::npos) << stopped.text;
  EXPECT_EQ(window_host()->find_session(session), nullptr);

  const GatewayCommandResult read = remote_.dispatch("terminal_read", {{"sessionId", session}});
  EXPECT_EQ(read.type, "error");
  EXPECT_EQ(read.text, std::string(terminal::kSessionNotFound));
  EXPECT_EQ(remote_.dispatch("terminal_input", Json::object()).text, "sessionId is required");
}

TEST_F(RemoteAsync, TerminalInputReachesTheSession) {
  terminal::TerminalLaunchOptions options;
  options.use_pty = true;
  options.stdin_open = true;
  auto started = window_host()->start_terminal_session("read line; echo got-$line", remote_.folder(), options, {}, {});
  ASSERT_TRUE(started.ok()) << started.error();
  const GatewayCommandResult typed =
      remote_.dispatch("terminal_input", {{"sessionId", started->session_id}, {"input", "typed\n"}});
  EXPECT_EQ(typed.type, "done") << typed.text;
  auto replies = remote_.start("terminal_await_completion", "m-typed", {{"sessionId", started->session_id}});
  const GatewayCommandResult answer = replies->result();
  EXPECT_NE(answer.text.find("got-typed"), std::string::npos) << answer.text;
}

}  // namespace
}  // namespace quorvex::gateway::remote
