// The command surface end to end: calls sent to the test host as a page would
// send them, answers read back from its output.

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "support/json.h"
#include "testing/host_test.h"

namespace quorvex::commands {
namespace {

using testing::answer_error;
using testing::TestHostProcess;

class CommandSurfaceHost : public testing::HostTest {};

TEST_F(CommandSurfaceHost, AnswersBuiltAndUnbuiltCommands) {
  TestHostProcess& host = this->host();

  auto platform = host.call("vantor_desktop_platform");
  ASSERT_TRUE(platform);
  EXPECT_EQ((*platform)["ok"], true);
  EXPECT_EQ((*platform)["value"], "linux");

  // The host name, as the system names this computer.
  auto host_name = host.call("vantor_desktop_host_name");
  ASSERT_TRUE(host_name);
  EXPECT_EQ((*host_name)["ok"], true);
  char expected_name[256] = {};
  ASSERT_EQ(::gethostname(expected_name, sizeof expected_name - 1), 0);
  EXPECT_EQ((*host_name)["value"], std::string(expected_name));

  EXPECT_EQ(answer_error(host.call("vantor_native_audio_stop_recording", Json{{"sessionId", "q"}})),
            "Native audio session not found: q");
  EXPECT_EQ(answer_error(host.call("gateway_get_state ")), "Command gateway_get_state  not found");

  auto exit = host.close_and_wait();
  EXPECT_EQ(exit.exit_code, 0) << exit.err;
}

TEST_F(CommandSurfaceHost, InstallIdIsStableAcrossCalls) {
  TestHostProcess& host = this->host();
  auto first = host.call("vantor_desktop_install_id");
  auto second = host.call("vantor_desktop_install_id");
  ASSERT_TRUE(first && second);
  ASSERT_EQ((*first)["ok"], true) << first->dump();
  const std::string id = (*first)["value"].get<std::string>();
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ((*second)["value"], id);
  EXPECT_EQ(host.close_and_wait().exit_code, 0);
}

TEST_F(CommandSurfaceHost, NamesTheMakersWebServiceOnlyWhenTheSettingsDo) {
  auto unset = host_options();
  unset.env["QUORVEX_WEB_SERVICE_URL"] = std::nullopt;
  auto set = host_options();
  set.env["QUORVEX_WEB_SERVICE_URL"] = " http://127.0.0.1:9 ";
  for (const auto& [options, expected] : {std::pair{unset, Json(nullptr)}, std::pair{set, Json("http://127.0.0.1:9")}}) {
    auto host = start_host(options);
    auto answer = host->call("vantor_desktop_web_service");
    ASSERT_TRUE(answer);
    ASSERT_EQ((*answer)["ok"], true) << answer->dump();
    EXPECT_EQ((*answer)["value"], expected);
    EXPECT_EQ(host->close_and_wait().exit_code, 0);
  }
}

TEST_F(CommandSurfaceHost, SyncAndTaskCallsSentBackToBackAreBothAnswered) {
  TestHostProcess& host = this->host();
  const Json task_id = host.send_call("vantor_native_audio_stop_recording", Json{{"sessionId", "q"}});
  const Json sync_id = host.send_call("vantor_desktop_platform");
  auto sync_answer = host.next_answer(sync_id);
  auto task_answer = host.next_answer(task_id);
  ASSERT_TRUE(sync_answer && task_answer);
  EXPECT_EQ((*sync_answer)["value"], "linux");
  EXPECT_EQ(answer_error(task_answer), "Native audio session not found: q");
  EXPECT_EQ(host.close_and_wait().exit_code, 0);
}

TEST_F(CommandSurfaceHost, CancelToolWithMalformedArgumentsAnswersAnErrorAndTheHostGoesOn) {
  TestHostProcess& host = this->host();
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
  for (const auto& c : cases) EXPECT_EQ(answer_error(host.call(command, c.args)), c.error) << c.args.dump();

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

TEST_F(CommandSurfaceHost, ArgumentErrorsComeBackWithTheirTexts) {
  TestHostProcess& host = this->host();
  struct Case {
    const char* command;
    Json args;
    std::string answer;  // the error text, "not available" or "answered" for a call whose arguments were read
  };
  const std::string not_available = "not available";
  const std::string answered = "answered";
  const Case cases[] = {
      // Synchronous commands.
      {"vantor_chat_lane_bind", Json{{"request", {{"chatId", "c"}}}},
       "invalid args `request` for command `vantor_chat_lane_bind`: missing field `folder`"},
      {"vantor_chat_lane_bind", Json::object(), "command vantor_chat_lane_bind missing required key request"},
      {"vantor_chat_lane_attach", Json{{"request", {{"chatId", "c"}, {"folder", "/f"}, {"isWritable", "true"}}}},
       "invalid args `request` for command `vantor_chat_lane_attach`: invalid type: string \"true\", expected a "
       "boolean"},
      {"vantor_chat_lane_promote", Json{{"request", Json::array({"a", "b"})}},
       "invalid args `request` for command `vantor_chat_lane_promote`: invalid length 2, expected fewer elements in "
       "array"},
      {"vantor_chat_lane_detach", Json{{"request", Json::array({"a"})}},
       "invalid args `request` for command `vantor_chat_lane_detach`: invalid length 1, expected struct "
       "DetachFolderRequest with 2 elements"},
      {"vantor_chat_lane_set_desk", Json{{"request", Json::array()}},
       "invalid args `request` for command `vantor_chat_lane_set_desk`: invalid length 0, expected struct "
       "SetDeskRequest with 1 element"},
      {"vantor_chat_lane_is_generating", Json{{"lane", {{"kind", "desk"}, {"chatId", "c"}}}},
       "invalid args `lane` for command `vantor_chat_lane_is_generating`: unknown variant `desk`, expected `chat`"},
      {"vantor_chat_lane_is_generating", Json{{"lane", {{"chatId", "c"}}}},
       "invalid args `lane` for command `vantor_chat_lane_is_generating`: missing field `kind`"},
      {"vantor_house_tool_seating_set", Json{{"request", Json::object()}}, answered},
      {"vantor_house_tool_seating_set", Json{{"request", Json::array({false})}}, answered},
      {"vantor_house_tool_seating_set", Json{{"request", {{"snippets", nullptr}}}},
       "invalid args `request` for command `vantor_house_tool_seating_set`: invalid type: null, expected a boolean"},
      {"vantor_house_tool_seating_set", Json{{"request", Json::array({true, true, true, true})}},
       "invalid args `request` for command `vantor_house_tool_seating_set`: invalid length 4, expected fewer "
       "elements in array"},
      {"vantor_host_turn_ready", Json{{"request", {{"ready", false}}}},
       "invalid args `request` for command `vantor_host_turn_ready`: missing field `workspaceRoot`"},
      {"vantor_roduzazed_lite_set_briefing", Json{{"request", 5}},
       "invalid args `request` for command `vantor_roduzazed_lite_set_briefing`: invalid type: integer `5`, "
       "expected struct SetRoduzazedLiteBriefingRequest"},
      {"vantor_native_audio_claim_chunk", Json{{"sessionId", "s"}, {"sequence", 1.5}},
       "invalid args `sequence` for command `vantor_native_audio_claim_chunk`: invalid type: floating point `1.5`, "
       "expected u32"},
      {"vantor_set_window_title", Json{{"title", nullptr}},
       "invalid args `title` for command `vantor_set_window_title`: invalid type: null, expected a string"},
      // Asynchronous commands: read inside their tasks.
      {"vantor_ranked_files", Json{{"query", "q"}, {"limit", "x"}},
       "invalid args `limit` for command `vantor_ranked_files`: invalid type: string \"x\", expected u32"},
      {"vantor_ranked_files", Json{{"limit", 3}}, "command vantor_ranked_files missing required key query"},
      {"vantor_host_chat_turn_start", Json{{"request", {{"threadId", "t"}, {"chatId", "t"}}}},
       "invalid args `request` for command `vantor_host_chat_turn_start`: duplicate field `threadId`"},
      {"vantor_host_chat_turn_start", Json{{"request", {{"text", "hi"}}}},
       "invalid args `request` for command `vantor_host_chat_turn_start`: missing field `threadId`"},
      {"vantor_host_chat_turn_start", Json{{"request", {{"chat_id", "t"}}}}, "text is required."},
      {"vantor_roduzazed_lite_interject", Json{{"request", Json::array({"j"})}},
       "invalid args `request` for command `vantor_roduzazed_lite_interject`: invalid length 1, expected struct "
       "InterjectRoduzazedLiteRequest with 8 elements"},
      // A key and its alias fill one field, which the error names by its key whichever of them came second.
      {"vantor_roduzazed_lite_start", Json{{"request", {{"threadId", "t"}, {"endpoint", "a"}, {"base_url", "b"}}}},
       "invalid args `request` for command `vantor_roduzazed_lite_start`: duplicate field `endpoint`"},
      {"vantor_roduzazed_lite_start", Json{{"request", {{"threadId", "t"}, {"baseUrl", "a"}, {"endpoint", "b"}}}},
       "invalid args `request` for command `vantor_roduzazed_lite_start`: duplicate field `endpoint`"},
      {"vantor_roduzazed_lite_interject",
       Json{{"request", {{"jobId", "j"}, {"text", "x"}, {"baseUrl", "a"}, {"base_url", "b"}}}},
       "invalid args `request` for command `vantor_roduzazed_lite_interject`: duplicate field `endpoint`"},
      {"vantor_roduzazed_start",
       Json{{"request",
             {{"projectFolder", "/p"}, {"outcomeIntent", "o"}, {"apiKey", "k"}, {"model", "m"}, {"baseUrl", "a"},
              {"endpoint", "b"}}}},
       "invalid args `request` for command `vantor_roduzazed_start`: duplicate field `endpoint`"},
      {"vantor_host_provider_set", Json{{"llm", {{"openrouterProvider", Json::object()}, {"openrouter_provider", nullptr}}}},
       "invalid args `llm` for command `vantor_host_provider_set`: duplicate field `openRouterProvider`"},
      {"vantor_host_chat_turn_start", Json{{"request", {{"chatId", "t"}, {"chat_id", "t"}}}},
       "invalid args `request` for command `vantor_host_chat_turn_start`: duplicate field `threadId`"},
      {"vantor_run_tool", Json{{"name", "n"}, {"args", Json::object()}, {"run", {{"attachedPaths", nullptr}}}},
       "invalid args `run` for command `vantor_run_tool`: invalid type: null, expected a sequence"},
      {"vantor_desktop_brain_create_thread", Json{{"args", 5}},
       "invalid args `args` for command `vantor_desktop_brain_create_thread`: invalid type: integer `5`, expected "
       "struct CreateThreadArgs"},
      {"vantor_host_provider_set", Json::object(), answered},
      {"vantor_host_provider_set", Json{{"llm", {{"base_url", "http://h"}}}}, answered},
      {"vantor_host_provider_set", Json{{"llm", {{"base_url", "a"}, {"endpoint", "b"}}}},
       "invalid args `llm` for command `vantor_host_provider_set`: duplicate field `endpoint`"},
      {"vantor_write_file", Json{{"path", "p"}, {"content", "c"}, {"threadId", 1}},
       "invalid args `threadId` for command `vantor_write_file`: invalid type: integer `1`, expected a string"},
  };
  for (const auto& c : cases) {
    if (c.answer == answered) {
      auto answer = host.call(c.command, c.args);
      ASSERT_TRUE(answer);
      EXPECT_EQ((*answer)["ok"], true) << c.command << " " << c.args.dump();
      continue;
    }
    const std::string expected =
        c.answer == not_available ? "Command " + std::string(c.command) + " is not available yet." : c.answer;
    EXPECT_EQ(answer_error(host.call(c.command, c.args)), expected) << c.command << " " << c.args.dump();
  }
  EXPECT_EQ(host.close_and_wait().exit_code, 0);
}

}  // namespace
}  // namespace quorvex::commands
