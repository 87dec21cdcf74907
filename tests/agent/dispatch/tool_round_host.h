#pragma once
// What the host tests of the tool arms share: rounds of tool calls run through the test host for a
// chat bound to a real folder, with the window "main" ready for host turns, and the window's side
// of a host-turn request (reading the request event while the round waits, answering it with
// `vantor_host_turn_reply` as the window does).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "support/json.h"
#include "testing/host_test.h"

namespace quorvex::testing {}

// The shared helpers of quorvex::testing are reachable through this namespace too, so that
// `testing::` names them wherever this header is seen (a unity batch sees it in every later source).
namespace quorvex::dispatch::testing {
using namespace quorvex::testing;

inline constexpr const char* kRequestEvent = "vantor://host-turn-request";

inline Json tool_call(const std::string& id, const std::string& name, Json arguments = Json::object()) {
  return Json{{"id", id}, {"name", name}, {"arguments", std::move(arguments)}};
}

class ToolRoundHostTest : public quorvex::testing::HostTest {
 protected:
  // Binds the chat to the project folder `name` (made fresh); the folder.
  std::filesystem::path bind_chat(const std::string& chat, const std::string& name) {
    const std::string folder = project_folder(name);
    quorvex::testing::answer_value(
        host().call("vantor_chat_lane_bind", Json{{"request", {{"chatId", chat}, {"folder", folder}}}}));
    return folder;
  }

  // The window "main" listens for host turns, as its host-turn worker declares once it runs.
  void mark_window_ready() {
    quorvex::testing::answer_value(
        host().call("vantor_host_turn_ready", Json{{"request", {{"ready", true}, {"workspaceRoot", ""}}}}));
  }

  // Sends the round and gives the call's id; the round's answer comes with round_answer().
  Json start_round(const std::string& chat, Json calls, Json extra = Json::object()) {
    Json args{{"threadId", chat}, {"windowLabel", "main"}, {"turnId", "turn-1"}, {"calls", std::move(calls)}};
    for (auto member = extra.begin(); member != extra.end(); ++member) args[member.key()] = member.value();
    return host().send_call("test_host_tool_round", args);
  }

  Json round_answer(const Json& id) { return quorvex::testing::answer_value(host().next_answer(id)); }

  Json run_round(const std::string& chat, Json calls, Json extra = Json::object()) {
    return round_answer(start_round(chat, std::move(calls), std::move(extra)));
  }

  // The payload of the next host-turn request event (null, and a failure, when none comes).
  Json next_request() {
    auto event = host().next_event(kRequestEvent);
    EXPECT_TRUE(event) << "no host-turn request arrived";
    if (!event) return Json();
    EXPECT_EQ((*event)["target"], "main");
    return (*event)["payload"];
  }

  // Answers the request as the window does; the command's answer.
  std::optional<Json> reply(const Json& request, Json payload) {
    return host().call("vantor_host_turn_reply",
                       Json{{"request", {{"requestId", request["requestId"]}, {"payload", std::move(payload)}}}});
  }

  // How many host-turn request events the host has sent so far.
  std::size_t requests_sent() {
    const auto events = host().events();
    return static_cast<std::size_t>(
        std::count_if(events.begin(), events.end(), [](const Json& e) { return e["event"] == kRequestEvent; }));
  }

  static void write_bytes(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }

  static std::string bytes_of(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
};

}  // namespace quorvex::dispatch::testing
