// The live state stamped over a round's terminal runs, through the test host and the scripted provider
// on 127.0.0.1, over the turns of one chat: a run that started reads as its session is now, a run that
// failed or was refused keeps what it answered (a refused run has no session; the chat's earlier session
// of the same command is not its), and a run the user stopped stays stopped; the thread read back after a
// restart says the same.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "testing/host_turn_fixture.h"

namespace quorvex::host_turn {
namespace {

namespace fs = std::filesystem;
using testing::answer_value;

class TerminalStampTurn : public testing::HostTurnTest {
 protected:
  // The home and the project lie beside the build: the chat's commands see the system's temporary
  // folder as their own.
  TerminalStampTurn() : HostTurnTest(QUORVEX_BUILD_DIR) {}

  void SetUp() override {
    write_project_file("notes.txt", "the notes\n");
    fs::create_directories(fs::path(folder_) / "sub");
    bind();
  }

  void bind() {
    answer_value(host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", "chat-t"}, {"folder", folder_}}}}));
    answer_value(host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", folder_}}}}));
  }

  // The stored result of a call, searched through every stored turn.
  Json stored_result(const std::string& call_id) {
    const Json thread = stored_thread("chat-t");
    Json found;
    auto visit = [&](auto&& self, const Json& value) -> void {
      if (value.is_object()) {
        if (value.contains("wireKind") && value.value("id", std::string()) == call_id) found = value;
        for (const auto& [key, member] : value.items()) self(self, member);
      } else if (value.is_array()) {
        for (const Json& member : value) self(self, member);
      }
    };
    visit(visit, thread);
    return found;
  }

  std::string told(const std::string& call_id) {
    for (const auto& request : turn_requests()) {
      const std::string said = testing::tool_message(request.body, call_id);
      if (said != testing::kNoToolMessage) return said;
    }
    return {};
  }
};

TEST_F(TerminalStampTurn, EachRunIsToldAsItEnded) {
  // The first turn: the shell moves into sub/, reads the notes from there, then a command fails.
  provider_.enqueue(testing::tool_reply("call_cd", "terminal_run", {{"command", "cd sub"}}));
  provider_.enqueue(testing::tool_reply("call_read", "terminal_run", {{"command", "cat ../notes.txt"}}));
  provider_.enqueue(testing::tool_reply("call_fail", "terminal_run", {{"command", "ls no-such-file"}}));
  provider_.enqueue(testing::text_reply("Read."));
  start("chat-t", "Read the notes.");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  const std::string read = told("call_read");
  EXPECT_NE(read.find("status: completed"), std::string::npos) << read;
  EXPECT_NE(read.find("the notes"), std::string::npos) << read;
  const std::string failed = told("call_fail");
  EXPECT_NE(failed.find("status: failed"), std::string::npos) << failed;
  EXPECT_NE(failed.find("exit_code: 2"), std::string::npos) << failed;

  // The second turn: back in the main folder the same command reaches out of the bound folder and is
  // refused; it is told as refused, not as the first turn's run of that command.
  provider_.enqueue(testing::tool_reply("call_back", "terminal_run", {{"command", "cd .."}}));
  provider_.enqueue(testing::tool_reply("call_refused", "terminal_run", {{"command", "cat ../notes.txt"}}));
  provider_.enqueue(testing::text_reply("Refused."));
  start("chat-t", "Read them again.");
  EXPECT_EQ(until_seal().seal["status"], "turn_complete");
  EXPECT_EQ(told("call_refused"), "Terminal failed: Shell path escapes the bound folders: `../notes.txt`");
  EXPECT_EQ(told("call_read"), read);
  EXPECT_EQ(told("call_fail"), failed);

  // The third turn: the user stops the turn while its command runs.
  provider_.enqueue(testing::tool_reply("call_sleep", "terminal_run", {{"command", "sleep 30"}}));
  provider_.enqueue(testing::text_reply("Never sent."));
  start("chat-t", "Wait a while.");
  for (int i = 0; i < 400; ++i) {
    const Json live = answer_value(host().call("vantor_list_terminal_sessions"));
    if (live.dump().find("sleep 30") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  answer_value(host().call("vantor_host_chat_turn_stop", Json{{"request", {{"threadId", "chat-t"}}}}));
  EXPECT_EQ(until_seal().seal["status"], "cancelled");
  const Json stopped = stored_result("call_sleep");
  EXPECT_EQ(stopped.value("status", std::string()), "stopped") << stopped.dump();

  // After a restart the stored thread says the same of each run.
  const Json statuses = Json{{"call_read", stored_result("call_read").value("status", "")},
                             {"call_fail", stored_result("call_fail").value("status", "")},
                             {"call_refused", stored_result("call_refused").value("status", "")},
                             {"call_sleep", stopped.value("status", "")}};
  EXPECT_EQ(statuses, (Json{{"call_read", "done"}, {"call_fail", "error"}, {"call_refused", "error"},
                            {"call_sleep", "stopped"}}));
  start_host_again();
  bind();
  for (const auto& [call, status] : statuses.items()) {
    EXPECT_EQ(stored_result(call).value("status", std::string()), status) << call;
  }
}

}  // namespace
}  // namespace quorvex::host_turn
