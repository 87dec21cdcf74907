// The command surface end to end: calls sent to the test host as a page would
// send them, answers read back from its output.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/json.h"
#include "testing/test_host_process.h"

namespace quorvex::commands {
namespace {

using testing::TestHostProcess;

std::string error_of(const std::optional<Json>& answer) {
  if (!answer) return "<no answer>";
  if (answer->value("ok", true)) return "<not an error: " + answer->dump() + ">";
  const Json& error = (*answer)["error"];
  return error.is_string() ? error.get<std::string>() : "<not a string: " + error.dump() + ">";
}

TEST(CommandSurfaceHost, AnswersBuiltAndUnbuiltCommands) {
  TestHostProcess host;

  auto platform = host.call("vantor_desktop_platform");
  ASSERT_TRUE(platform);
  EXPECT_EQ((*platform)["ok"], true);
  EXPECT_EQ((*platform)["value"], "linux");

  EXPECT_EQ(error_of(host.call("vantor_chat_lane_snapshot")),
            "Command vantor_chat_lane_snapshot is not available yet.");
  EXPECT_EQ(error_of(host.call("vantor_read_file", Json{{"path", "/a.txt"}})),
            "Command vantor_read_file is not available yet.");
  EXPECT_EQ(error_of(host.call("vantor_read_file ")), "Command vantor_read_file  not found");

  auto exit = host.close_and_wait();
  EXPECT_EQ(exit.exit_code, 0) << exit.err;
}

TEST(CommandSurfaceHost, InstallIdIsStableAcrossCalls) {
  TestHostProcess host;
  auto first = host.call("vantor_desktop_install_id");
  auto second = host.call("vantor_desktop_install_id");
  ASSERT_TRUE(first && second);
  ASSERT_EQ((*first)["ok"], true) << first->dump();
  const std::string id = (*first)["value"].get<std::string>();
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ((*second)["value"], id);
  EXPECT_EQ(host.close_and_wait().exit_code, 0);
}

TEST(CommandSurfaceHost, SyncAndTaskCallsSentBackToBackAreBothAnswered) {
  TestHostProcess host;
  const Json task_id = host.send_call("vantor_list_dir", Json{{"path", "/"}});
  const Json sync_id = host.send_call("vantor_desktop_platform");
  auto sync_answer = host.next_answer(sync_id);
  auto task_answer = host.next_answer(task_id);
  ASSERT_TRUE(sync_answer && task_answer);
  EXPECT_EQ((*sync_answer)["value"], "linux");
  EXPECT_EQ(error_of(task_answer), "Command vantor_list_dir is not available yet.");
  EXPECT_EQ(host.close_and_wait().exit_code, 0);
}

TEST(CommandSurfaceHost, CancelToolWithMalformedArgumentsAnswersAnErrorAndTheHostGoesOn) {
  TestHostProcess host;
  const std::string command = "vantor_host_chat_turn_cancel_tool";
  struct Case {
    Json args;
    std::string error;
  };
  const Case cases[] = {
      {Json::object(), "command vantor_host_chat_turn_cancel_tool missing required key request"},
      {Json{{"request", {{"threadId", "thread-1"}}}},
       "invalid args `request` for command `vantor_host_chat_turn_cancel_tool`: missing field `callId`"},
      {Json{{"request", Json::array({"thread-1", "call-1", "extra"})}},
       "invalid args `request` for command `vantor_host_chat_turn_cancel_tool`: invalid length 3, expected fewer "
       "elements in array"},
      {Json{{"request", 12}},
       "invalid args `request` for command `vantor_host_chat_turn_cancel_tool`: invalid type: integer `12`, expected "
       "struct HostChatTurnCancelToolRequest"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(host.call(command, c.args)), c.error) << c.args.dump();

  // No tool call is running: a well-formed request answers false.
  auto cancel = host.call(command, Json{{"request", {{"threadId", " thread-1 "}, {"callId", "call-1"}}}});
  ASSERT_TRUE(cancel);
  EXPECT_EQ((*cancel)["ok"], true);
  EXPECT_EQ((*cancel)["value"], false);

  auto platform = host.call("vantor_desktop_platform");
  ASSERT_TRUE(platform);
  EXPECT_EQ((*platform)["value"], "linux");
  EXPECT_EQ(host.close_and_wait().exit_code, 0);
}

}  // namespace
}  // namespace quorvex::commands
