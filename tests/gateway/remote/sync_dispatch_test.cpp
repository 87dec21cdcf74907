// The remote commands' front door: types matched exactly, the refusals of the long-running types,
// the open-project guard of every folder command, the target window, command_cancel and
// gateway_action.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gateway/remote/remote_sync_fixture.h"

namespace quorvex::gateway::remote {
namespace {

struct AnswerCase {
  const char* name;
  Json payload;
  std::string type;
  std::string text;
};

class RemoteSyncDispatchTest : public RemoteSyncTest {};

TEST_F(RemoteSyncDispatchTest, AnswersWithoutTouchingAnyFolder) {
  const std::vector<AnswerCase> cases = {
      {"no type", Json{{"path", "a"}}, "error", "Unknown command type: "},
      {"type of another case", Json{{"type", "Ping"}}, "error", "Unknown command type: Ping"},
      {"type with blanks", Json{{"type", " ping"}}, "error", "Unknown command type:  ping"},
      {"type not a text", Json{{"type", 7}}, "error", "Unknown command type: "},
      {"payload not an object", Json::array({"ping"}), "error", "Unknown command type: "},
      {"ping", Json{{"type", "ping"}, {"windowLabel", "nowhere"}, {"extra", {1, 2}}}, "pong", ""},
      {"execute", Json{{"type", "execute"}}, "error", "execute must use the async gateway handler"},
      {"await completion", Json{{"type", "terminal_await_completion"}}, "error",
       "terminal_await_completion must use the async gateway handler"},
      {"await boundary", Json{{"type", "terminal_await_boundary"}}, "error",
       "terminal_await_boundary must use the async gateway handler"},
      {"cancel without id", Json{{"type", "command_cancel"}}, "error", "cancelMessageId is required"},
      {"cancel with an empty id and the other spelling",
       Json{{"type", "command_cancel"}, {"cancelMessageId", ""}, {"cancel_message_id", "m-9"}}, "error",
       "cancelMessageId is required"},
      {"cancel with the id not a text", Json{{"type", "command_cancel"}, {"cancelMessageId", 5}}, "error",
       "cancelMessageId is required"},
      {"cancel of nothing running", Json{{"type", "command_cancel"}, {"cancel_message_id", "m-9"}}, "done",
       "no matching in-flight command"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const GatewayCommandResult answer = dispatch(c.payload);
    EXPECT_EQ(answer.type, c.type);
    EXPECT_EQ(answer.text, c.text);
    EXPECT_TRUE(answer.extra.is_null());
  }
}

TEST_F(RemoteSyncDispatchTest, FolderCommandsNeedAProjectOpenInTheTargetWindow) {
  // "main" has a project; "second" has none. Without an open project nothing else is looked at:
  // not even a missing path.
  const auto folder = project("app");
  open_in_window("main", folder);
  for (const char* type : {"file_put", "delete_file", "read_files", "list_dir", "list_directories", "list_files",
                           "terminal_read", "terminal_input", "terminal_stop", "workspace_brain_reset_cache",
                           "workspace_brain_get_thread", "workspace_brain_load_feed", "workspace_brain_load_state",
                           "workspace_brain_save_state", "workspace_brain_upsert_thread"}) {
    SCOPED_TRACE(type);
    const GatewayCommandResult answer =
        dispatch(Json{{"type", type}, {"windowLabel", "second"}, {"workspaceRootPath", folder.string()}});
    EXPECT_EQ(answer.type, "error");
    EXPECT_EQ(answer.text, kNoOpenProject);
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "a.txt"));
}

TEST_F(RemoteSyncDispatchTest, TheTargetWindowIsTheNamedOneWhenItExistsElseTheFocusedOne) {
  ASSERT_TRUE(backend().focus_window("second").ok());
  const std::vector<std::pair<Json, std::string>> cases = {
      {Json::object(), "second"},
      {Json{{"windowLabel", "main"}}, "main"},
      {Json{{"window_label", "main"}}, "main"},
      {Json{{"windowLabel", 3}, {"window_label", "main"}}, "main"},
      {Json{{"terminalOwner", {{"windowLabel", "main"}}}}, "main"},
      {Json{{"windowLabel", "Main"}}, "second"},
      {Json{{"windowLabel", "gone"}, {"window_label", "main"}}, "second"},
      {Json{{"terminalOwner", "main"}}, "second"},
  };
  for (const auto& [payload, label] : cases) {
    SCOPED_TRACE(payload.dump());
    BrokerCommand command;
    command.type = "ping";
    command.payload = payload;
    EXPECT_EQ(remote_request(app(), gateway(), command).target_window, label);
  }
}

TEST_F(RemoteSyncDispatchTest, AGatewayActionReachesEveryWindowWithTheWholePayload) {
  const Json payload = {{"type", "gateway_action"}, {"action", "open_settings"}, {"detail", {{"tab", 2}}}};
  const GatewayCommandResult answer = dispatch(payload);
  EXPECT_EQ(answer.type, "done");
  EXPECT_EQ(answer.text, "gateway action dispatched");
  const auto events = events_named("gateway://action");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload, payload);
}

}  // namespace
}  // namespace quorvex::gateway::remote
