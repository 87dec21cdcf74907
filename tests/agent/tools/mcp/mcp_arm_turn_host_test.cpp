// Whole window turns whose model calls MCP tools, through the test host against the scripted
// provider: the window's own servers (server-everything and server-filesystem from npm, started as
// processes) are offered in the mcp_call schema, run, and their results read back by the model in
// its next request; a start that did not come from the window's own command path gets no process
// server, only the address one; and a stop during a hung call ends the turn.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/host_turn_fixture.h"
#include "testing/mcp_host_fixture.h"
#include "testing/temp_dir.h"

namespace quorvex::host_turn {
namespace {

namespace fs = std::filesystem;
using testing::answer_value;
using testing::ProviderRequest;
using testing::tool_message;
constexpr const char* kNone = testing::kNoToolMessage;

// The mcp_call tool the request offers (null when it offers none).
Json offered_mcp_call(const Json& body) {
  for (const Json& tool : body.value("tools", Json::array())) {
    if (tool["function"].value("name", "") == "mcp_call") return tool;
  }
  return nullptr;
}

testing::ScriptedCall mcp_call(const std::string& id, const std::string& server, const std::string& tool,
                               Json arguments) {
  return {id, "mcp_call", {{"server", server}, {"tool", tool}, {"arguments", std::move(arguments)}}};
}

class McpTurn : public testing::McpServersHostTest<testing::HostTurnTest> {
 protected:
  Json start_request_with(const std::string& chat, const std::string& text, const Json& servers) const {
    Json request = start_request(chat, text);
    request["request"]["wakeToolPrefs"] = Json{{"mcpServers", servers}};
    return request;
  }
};

TEST_F(McpTurn, TheModelCallsTheWindowsServersAndReadsTheirResults) {
  quorvex::testing::TempDir files;
  const fs::path folder = fs::canonical(files.path());
  const fs::path note = folder / "note.txt";
  std::ofstream(note) << "the note's own words\n";
  const Json servers = Json::array({node_server("everything", {servers_.everything.string(), "stdio"}),
                                    node_server("files", {servers_.filesystem.string(), folder.string()})});
  // The model calls both servers, then answers by what their results told it.
  provider_.set_chooser([note = note.string()](const ProviderRequest& request) {
    const std::string echo = tool_message(request.body, "call_echo");
    const std::string read = tool_message(request.body, "call_read");
    if (echo == kNone) {
      return testing::tool_calls_reply(
          {mcp_call("call_echo", "everything", "echo", {{"message", "hi from the turn"}}),
           mcp_call("call_read", "files", "read_text_file", {{"path", note}})});
    }
    const bool heard = echo.find("Echo: hi from the turn") != std::string::npos &&
                       read.find("the note's own words") != std::string::npos;
    return testing::text_reply(heard ? "Both servers answered." : "The results were not there.");
  });

  start(start_request_with("chat-mcp", "Ask the servers.", servers));
  const testing::TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();
  EXPECT_EQ(events.seal["assistantText"], "Both servers answered.");

  const auto requests = provider_.chat_requests();
  ASSERT_EQ(requests.size(), 2u);
  const Json offered = offered_mcp_call(requests[0].body);
  ASSERT_TRUE(offered.is_object()) << requests[0].body["tools"].dump();
  EXPECT_EQ(offered["function"]["parameters"]["properties"]["server"]["enum"], Json::array({"everything", "files"}));
  EXPECT_EQ(offered["function"]["description"],
            "User has available: Server everything, Server files. Call discover for full details.");
  EXPECT_NE(tool_message(requests[1].body, "call_echo").find("Echo: hi from the turn"), std::string::npos)
      << requests[1].body["messages"].dump();
  EXPECT_EQ(marked_processes(), 2u) << "the window's servers run as its own processes";

  const std::vector<Json> results = events.feed("tool_results");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_NE(results[0].dump().find("MCP Call"), std::string::npos) << results[0].dump();
}

TEST_F(McpTurn, AStartFromElsewhereGetsNoProcessServer) {
  quorvex::testing::EverythingHttpServer web(servers_, "streamableHttp");
  const Json servers = Json::array({node_server("everything", {servers_.everything.string(), "stdio"}),
                                    Json{{"id", "web"}, {"name", "Web"}, {"url", web.url()}}});
  // The model asks both, the process server too although it was not offered.
  provider_.set_chooser([](const ProviderRequest& request) {
    if (tool_message(request.body, "call_web") == kNone) {
      return testing::tool_calls_reply({mcp_call("call_web", "web", "echo", {{"message", "from afar"}}),
                                        mcp_call("call_proc", "everything", "echo", {{"message", "here"}})});
    }
    return testing::text_reply("Done.");
  });

  auto started = host().call("test_host_remote_chat_turn_start", start_request_with("chat-far", "Ask them.", servers));
  ASSERT_EQ(answer_value(started)["status"], "started");
  const testing::TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();

  const auto requests = provider_.chat_requests();
  ASSERT_EQ(requests.size(), 2u);
  const Json offered = offered_mcp_call(requests[0].body);
  ASSERT_TRUE(offered.is_object());
  EXPECT_EQ(offered["function"]["parameters"]["properties"]["server"]["enum"], Json::array({"web"}));
  EXPECT_NE(tool_message(requests[1].body, "call_web").find("Echo: from afar"), std::string::npos)
      << requests[1].body["messages"].dump();
  const std::string refused = tool_message(requests[1].body, "call_proc");
  EXPECT_EQ(refused.find("Echo: here"), std::string::npos) << refused;
  EXPECT_EQ(marked_processes(), 0u) << "no program was started for a start from elsewhere";
}

TEST_F(McpTurn, AStopDuringAHungCallEndsTheTurn) {
  quorvex::testing::TempDir scratch;
  const fs::path arrived = scratch.path() / "hang-arrived";
  const Json servers =
      Json::array({fixture_server("slow", "basic", Json{{"MCP_FIXTURE_HANG_FILE", arrived.string()}})});
  provider_.set_chooser([](const ProviderRequest& request) {
    if (tool_message(request.body, "call_hang") == kNone)
      return testing::tool_calls_reply({mcp_call("call_hang", "slow", "hang", Json::object())});
    return testing::text_reply("Should not be asked.");
  });

  start(start_request_with("chat-hang", "Wait for the slow server.", servers));
  for (int i = 0; i < 6000 && !fs::exists(arrived); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(arrived)) << "the hung call never reached the server";
  answer_value(host().call("vantor_host_chat_turn_stop", Json{{"request", {{"threadId", "chat-hang"}}}}));
  const testing::TurnEvents events = until_seal();
  EXPECT_EQ(events.seal["status"], "cancelled") << events.seal.dump();
  EXPECT_EQ(provider_.chat_requests().size(), 1u);
}

}  // namespace
}  // namespace quorvex::host_turn
