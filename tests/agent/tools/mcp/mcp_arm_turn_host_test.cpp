// Whole window turns whose model calls MCP tools, through the test host against the scripted
// provider: the window's own servers (server-everything and server-filesystem from npm, started as
// processes) are offered in the mcp_call schema, run, and their results read back by the model in
// its next request; a start that did not come from the window's own command path gets no process
// server, only the address one; a stop during a hung call ends the turn; and a server's program is
// never one the agent left in the chat's folder on PATH.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "system/stub_program.h"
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

namespace quorvex::host_turn {
namespace {

namespace fs = std::filesystem;
using testing::ProviderRequest;
using testing::tool_message;

// The chat's folder has a `bin` that leads the app's PATH (a direnv `PATH_add bin`, an activated
// virtual environment), and the agent left programs there under the name of the servers' program and
// of one found nowhere else: a turn's servers start from the program further on, in every turn, after
// a restart too, and the one found only there is refused by its cause; none of the agent's runs.
class McpPlantedTurn : public McpTurn {
 protected:
  McpPlantedTurn() {
    for (const char* name : {"node", "only-here"}) {
      system::write_recording_stub(bin(), name, record(name));
    }
  }
  testing::TestHostOptions host_options() const override {
    testing::TestHostOptions options = McpTurn::host_options();
    const char* path = std::getenv("PATH");
    options.env["PATH"] = bin().string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
    return options;
  }
  fs::path bin() const { return fs::path(folder_) / "bin"; }
  fs::path record(const std::string& name) const { return root() / ("ran-planted-" + name); }

  // A server record that starts `program` by its bare name, with `env` added.
  Json bare_server(const std::string& id, const std::string& program, Json env = Json::object()) const {
    Json server = node_server(id, {servers_.everything.string(), "stdio"}, std::move(env));
    server["command"] = program;
    return server;
  }
};

TEST_F(McpPlantedTurn, AServersProgramIsNeverTheOneTheAgentLeftInTheChatsFolder) {
  const char* path = std::getenv("PATH");
  const std::string own_path = bin().string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
  const Json servers = Json::array({bare_server("app-path", "node"),
                                    bare_server("own-path", "node", Json{{"PATH", own_path}}),
                                    bare_server("only", "only-here")});
  provider_.set_chooser([](const ProviderRequest& request) {
    if (tool_message(request.body, "call_app") == kNone) {
      return testing::tool_calls_reply({mcp_call("call_app", "app-path", "echo", {{"message", "from the app path"}}),
                                        mcp_call("call_own", "own-path", "echo", {{"message", "from its own path"}}),
                                        mcp_call("call_only", "only", "echo", {{"message", "planted"}})});
    }
    return testing::text_reply("Done.");
  });

  for (int turn = 0; turn < 2; ++turn) {
    SCOPED_TRACE(turn);
    if (turn == 1) start_host_again();
    const std::size_t asked_before = provider_.chat_requests().size();
    start(start_request_with("chat-planted", "Ask the servers, turn " + std::to_string(turn) + ".", servers));
    const testing::TurnEvents events = until_seal();
    EXPECT_EQ(events.seal["status"], "turn_complete") << events.seal.dump();

    const auto requests = provider_.chat_requests();
    ASSERT_EQ(requests.size(), asked_before + 2);
    const Json& answered = requests.back().body;
    EXPECT_NE(tool_message(answered, "call_app").find("Echo: from the app path"), std::string::npos)
        << tool_message(answered, "call_app");
    EXPECT_NE(tool_message(answered, "call_own").find("Echo: from its own path"), std::string::npos)
        << tool_message(answered, "call_own");
    const std::string refused = tool_message(answered, "call_only");
    EXPECT_NE(refused.find("Could not start MCP server `only-here`"), std::string::npos) << refused;
    EXPECT_NE(refused.find("lies in a folder the agent may write"), std::string::npos) << refused;
  }
  for (const char* name : {"node", "only-here"}) EXPECT_FALSE(fs::exists(record(name))) << name;
}

}  // namespace
}  // namespace quorvex::host_turn
