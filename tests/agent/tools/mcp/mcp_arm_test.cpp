// The MCP tool through the dispatcher, against real MCP servers: server-everything over stdio and
// streamable HTTP, server-filesystem confined to a folder of the test's own, and the scripted
// fixture server for a server that dies mid-call or never answers. Discovery gives the catalogue
// with each tool's input, calls give the tool's text (with its structured content once, bounded,
// images as notes) or its error, refusals come before anything is started, a hung call holds back
// no other server, a stopped turn ends its call, and a server that forgot the session is
// reconnected once for the call.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "agent/core/tool_result.h"
#include "agent/dispatch/dispatch_round_fixture.h"
#include "http/transfer_loop.h"
#include "mcp/mcp_registry.h"
#include "mcp/mcp_secret_store.h"
#include "records/stored/mcp_records.h"
#include "support/uuid.h"
#include "testing/child_process.h"
#include "testing/mcp_test_servers.h"
#include "testing/temp_dir.h"

namespace quorvex::dispatch {
namespace {

namespace fs = std::filesystem;
using records::stored::McpServerOrigin;
using records::stored::McpServerPayload;
using testing::call;

Json mcp_call(const std::string& server, const std::string& tool, Json arguments = nullptr) {
  Json given{{"server", server}, {"tool", tool}};
  if (!arguments.is_null()) given["arguments"] = std::move(arguments);
  return given;
}

class McpArmTest : public testing::DispatchRoundTest {
 protected:
  void SetUp() override {
    auto servers = quorvex::testing::mcp_test_servers();
    if (!servers) GTEST_SKIP() << quorvex::testing::kMcpServersMissing;
    servers_ = *servers;
    mcp::McpClientServices services;
    services.transfers = loop_.client();
    services.search_path = quorvex::testing::search_path();
    services.open_request_timeout = std::chrono::seconds(20);
    mcp_ = std::make_shared<mcp::McpRegistry>(std::move(services));
    mcp_secrets_ = std::make_shared<mcp::McpSecretStore>(home_.app_paths().data / "mcp-setup");
  }

  void TearDown() override {
    if (mcp_) mcp_->close_all_now();
    runtime_.shutdown();  // nothing of the runtime outlives the members below
  }

  // A server started with node and `args`, marked so that its processes can be found.
  McpServerPayload node_server(const std::string& id, std::vector<std::string> args,
                               McpServerOrigin origin = McpServerOrigin::kLocalWindow) const {
    McpServerPayload server;
    server.id = id;
    server.name = "Server " + id;
    server.command = servers_.node.string();
    server.args = std::move(args);
    server.env = std::map<std::string, Json>{{quorvex::testing::kMcpMarkerVariable, marker_.value}};
    server.origin = origin;
    return server;
  }
  McpServerPayload everything(const std::string& id = "everything") const {
    return node_server(id, {servers_.everything.string(), "stdio"});
  }
  McpServerPayload fixture(const std::string& id, const std::string& mode) const {
    return node_server(id, {quorvex::testing::mcp_fixture("scripted_server.mjs").string(), mode});
  }
  std::size_t marked_processes() const { return marker_.processes().size(); }

  // Starts a round of another chat beside the test's own, with a turn of its own.
  std::future<tools::ToolRoundOutput> start_round(std::vector<tools::ToolCall> calls, const std::string& chat,
                                                  runtime::CancellationToken cancel) {
    auto& turn = other_turns_.emplace_back();
    turn.thread_id = chat;
    turn.turn_id = "turn-" + chat;
    turn.mcp_servers = turn_.mcp_servers;
    auto& tracker = other_trackers_.emplace_back();
    auto promise = std::make_shared<std::promise<tools::ToolRoundOutput>>();
    auto future = promise->get_future();
    runtime_.spawn([this, calls = std::move(calls), &turn, &tracker, cancel, promise]() -> runtime::Task<void> {
      const tools::TurnRequestMetadata metadata;
      tools::AgentToolHost agent_host = host();
      ToolRoundRequest request{calls, metadata, turn, cancel, tracker, "main", records::window_turn_policy()};
      auto running = execute_agent_tool(agent_host, std::move(request));
      promise->set_value(co_await std::move(running));
    });
    return future;
  }

  // Whether the registry holds a live session of the server.
  bool live(const std::string& id) {
    return runtime::testing::run_task<bool>(runtime_, [this, id]() -> runtime::Task<bool> {
      auto sessions = co_await mcp_->sessions.lock();
      auto found = sessions->by_server.find(id);
      co_return found != sessions->by_server.end() && found->second.live();
    });
  }

  quorvex::testing::McpTestServers servers_;
  quorvex::testing::McpProcessMarker marker_;
  http::TransferLoop loop_;
  std::list<tools::ToolTurnContext> other_turns_;
  std::list<tools::ToolRepeatTracker> other_trackers_;
};

TEST_F(McpArmTest, CallsThatNameNoUsableServerAreRefusedBeforeAnythingStarts) {
  services_.analysis_service_url = "https://Analysis.Example.com:8443/";
  turn_.mcp_servers = {node_server("  spaced  ", {servers_.everything.string(), "stdio"}),
                       node_server("remote", {servers_.everything.string(), "stdio"}, McpServerOrigin::kRemoteGateway)};
  ASSERT_TRUE(mcp_secrets_->store("remote", "TOKEN", "never-read").ok());

  struct Case {
    Json arguments;
    std::string error;
    Json server;  // the result's `server`; null: none
    Json tool;    // the result's `tool`; null: none
  };
  const std::vector<Case> cases{
      {mcp_call("   ", "echo"), "mcp.call requires server.", nullptr, "echo"},
      {Json{{"tool", "echo"}}, "mcp.call requires server.", nullptr, "echo"},
      {Json{{"server", 42}, {"tool", "echo"}}, "mcp.call requires server.", nullptr, "echo"},
      {Json::array({"everything", "echo"}), "mcp.call requires server.", nullptr, nullptr},
      {Json{{"server", " GlimmerOD "}, {"tool", 5}}, "Glimmerod is a Vantor house tool. Use glimmerod.analyze \u2014 not mcp.call.",
       "GlimmerOD", nullptr},
      {mcp_call("GlimmerOD", ""), "Glimmerod is a Vantor house tool. Use glimmerod.analyze \u2014 not mcp.call.",
       "GlimmerOD", nullptr},
      {mcp_call("my-ANALYSIS.example.com-proxy", "scan"),
       "Glimmerod is a Vantor house tool. Use glimmerod.analyze \u2014 not mcp.call.",
       "my-ANALYSIS.example.com-proxy", "scan"},
      {mcp_call("Spaced", "echo"), "Unknown MCP server: Spaced", "Spaced", "echo"},
      {mcp_call("remote", "discover"),
       "MCP server `remote` came from a remote device; it cannot start a program on this computer.", "remote",
       "discover"},
      {mcp_call("remote", "echo"),
       "MCP server `remote` came from a remote device; it cannot start a program on this computer.", "remote",
       "echo"},
  };
  std::vector<tools::ToolCall> calls;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    calls.push_back(call("m" + std::to_string(i), "mcp_call", cases[i].arguments));
  }
  const auto out = run_round(calls);
  ASSERT_EQ(out.results.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].arguments.dump());
    const Json result = tools::tool_result_json(out.results[i]);
    EXPECT_EQ(result["wireKind"], "mcp");
    EXPECT_EQ(result["error"], cases[i].error);
    EXPECT_EQ(result.value("server", Json()), cases[i].server);
    EXPECT_EQ(result.value("tool", Json()), cases[i].tool);
    EXPECT_FALSE(result.contains("content"));
    EXPECT_EQ(out.receipts[i].status, "error");
    EXPECT_EQ(out.receipts[i].label, "MCP Call failed");
    EXPECT_EQ(out.receipts[i].error, cases[i].error);
  }
  // Only a refusal after the server was found knows its name.
  EXPECT_FALSE(out.results[6].body.contains("serverName"));
  EXPECT_EQ(out.results[8].body["serverName"], "Server remote");
  EXPECT_EQ(out.results[8].body["mcpMode"], "discover");
  EXPECT_EQ(out.results[9].body["mcpMode"], "call");
  EXPECT_EQ(marked_processes(), 0u);
}

TEST_F(McpArmTest, WithoutAnMcpRegistryTheCallSaysSo) {
  mcp_ = nullptr;
  turn_.mcp_servers = {everything()};
  const auto out = run_round({call("m1", "mcp.call", mcp_call("everything", "discover"))});
  EXPECT_EQ(out.results[0].body["error"], "MCP registry is not registered.");
  EXPECT_EQ(out.results[0].body["mcpMode"], "call");
  EXPECT_EQ(out.results[0].body["serverName"], "Server everything");
  EXPECT_EQ(out.results[0].body["tool"], "discover");
}

TEST_F(McpArmTest, DiscoveryListsTheToolsOnceAndCallsReuseTheSession) {
  turn_.mcp_servers = {everything()};
  const auto out = run_round({call("d1", "mcp_call", mcp_call("everything", "DISCOVER")),
                              call("d2", "mcp_call", Json{{"server", "everything"}}),
                              call("c1", "mcp_call", mcp_call("everything", "echo", {{"message", "hi"}})),
                              call("c2", "mcp_call",
                                   mcp_call("everything", "get-structured-content", {{"location", "Chicago"}})),
                              call("c3", "mcp_call", mcp_call("everything", "no-such-tool"))});
  ASSERT_EQ(out.results.size(), 5u);

  const Json found = tools::tool_result_json(out.results[0]);
  EXPECT_EQ(found["mcpMode"], "discover");
  EXPECT_EQ(found["tool"], "discover");
  EXPECT_EQ(found["server"], "everything");
  EXPECT_EQ(found["serverName"], "Server everything");
  EXPECT_FALSE(found.contains("error"));
  const std::string catalog = found["content"];
  const std::string head = "# Server everything (`everything`)\nTransport: stdio\nCommand: " +
                           servers_.node.string() + " " + servers_.everything.string() + " stdio\n\n## Tools\n";
  EXPECT_EQ(catalog.substr(0, head.size()), head) << catalog;
  EXPECT_NE(catalog.find("\n- `echo`: "), std::string::npos) << catalog;
  EXPECT_NE(catalog.find("\n- `get-structured-content`: "), std::string::npos);
  // The model reads what each tool takes, and the function as it is offered.
  EXPECT_NE(catalog.find("\n- `echo`: Echoes back the input string\n"
                         R"(  input: {"properties":{"message":{"type":"string"}},"required":["message"],"type":"object"})"
                         "\n"),
            std::string::npos)
      << catalog;
  EXPECT_NE(catalog.find("\n- `get-env`: Returns all environment variables, helpful for debugging MCP server "
                         "configuration\n- `"),
            std::string::npos)
      << catalog;  // a tool that takes nothing has no input line
  EXPECT_TRUE(catalog.ends_with(
      "\n\nCall `mcp_call` with this server id, the exact tool name, and a JSON `arguments` object that matches the "
      "tool's input."));
  EXPECT_EQ(out.results[1].body["content"], catalog);

  const Json receipt = tools::tool_receipt_json(out.receipts[0]);
  EXPECT_EQ(receipt["status"], "done");
  EXPECT_EQ(receipt["label"], "MCP Call");
  EXPECT_EQ(receipt["wireKind"], "mcp");
  EXPECT_EQ(receipt["result"], catalog);
  EXPECT_EQ(receipt["observation"], (Json{{"kind", "mcp.call"},
                                          {"mode", "discover"},
                                          {"server", "everything"},
                                          {"serverName", "Server everything"},
                                          {"tool", "discover"}}));

  EXPECT_EQ(out.results[2].body["mcpMode"], "call");
  EXPECT_EQ(out.results[2].body["tool"], "echo");
  EXPECT_EQ(out.results[2].body["content"], "Echo: hi");
  EXPECT_EQ(out.results[2].emitted_arguments, mcp_call("everything", "echo", {{"message", "hi"}}));
  EXPECT_EQ(out.receipts[2].result, "Echo: hi");
  EXPECT_EQ(out.receipts[2].observation["mode"], "call");
  EXPECT_EQ(out.receipts[2].observation["tool"], "echo");

  // The server's text is its structured content as JSON: the model reads it once.
  EXPECT_EQ(out.results[3].body["content"], R"({"temperature":36,"conditions":"Light rain / drizzle","humidity":82})")
      << tools::tool_result_json(out.results[3]);

  EXPECT_EQ(out.results[4].body["error"], "Unknown MCP tool `no-such-tool` on server `everything`.");
  EXPECT_EQ(out.receipts[4].status, "error");
  EXPECT_EQ(marked_processes(), 1u);  // one session served every call
}

TEST_F(McpArmTest, AServerOverStreamableHttpIsCalledAtItsAddress) {
  quorvex::testing::EverythingHttpServer server(servers_, "streamableHttp");
  McpServerPayload web;
  web.id = "web";
  web.name = "";
  web.url = "  " + server.url() + "  ";
  turn_.mcp_servers = {web};
  const auto out = run_round({call("d1", "mcp_call", mcp_call("web", "")),
                              call("c1", "mcp_call", mcp_call("web", "get-sum", {{"a", 2}, {"b", 3}}))});
  const std::string catalog = out.results[0].body["content"];
  EXPECT_TRUE(catalog.starts_with("# web (`web`)\nTransport: http\nURL: " + server.url() + "\n\n## Tools\n"))
      << catalog;
  // An empty name is the server's name: the result leaves it out, the receipt shows it empty.
  EXPECT_FALSE(out.results[0].body.contains("serverName"));
  EXPECT_EQ(out.receipts[0].observation["serverName"], "");
  EXPECT_EQ(out.results[1].body["content"], "The sum of 2 and 3 is 5.") << tools::tool_result_json(out.results[1]);
}

TEST_F(McpArmTest, TheToolsOwnErrorReachesTheModelAsTheError) {
  quorvex::testing::TempDir files;
  const fs::path folder = fs::canonical(files.path());
  testing::put(folder / "notes.txt", "kept inside\n");
  turn_.mcp_servers = {node_server("files", {servers_.filesystem.string(), folder.string()})};
  const auto out = run_round(
      {call("c1", "mcp_call", mcp_call("files", "read_text_file", {{"path", (folder / "notes.txt").string()}})),
       call("c2", "mcp_call", mcp_call("files", "read_text_file", {{"path", "/etc/hostname"}})),
       call("c3", "mcp_call", mcp_call("files", "list_allowed_directories", "{\"path\": \"/\"}"))});
  // The structured content holds nothing the text does not: the model reads the text alone.
  EXPECT_EQ(out.results[0].body["content"], "kept inside");

  const Json refused = tools::tool_result_json(out.results[1]);
  EXPECT_FALSE(refused.contains("content"));
  const std::string error = refused["error"];
  EXPECT_NE(error.find("Access denied"), std::string::npos) << error;
  EXPECT_EQ(refused["mcpMode"], "call");
  EXPECT_EQ(refused["tool"], "read_text_file");
  EXPECT_EQ(out.receipts[1].status, "error");
  EXPECT_EQ(out.receipts[1].label, "MCP Call failed");
  EXPECT_EQ(out.receipts[1].error, error);

  // Arguments given as JSON text are not an object: the tool is called without any.
  const std::string allowed = out.results[2].body.value("content", "");
  EXPECT_NE(allowed.find(folder.string()), std::string::npos) << tools::tool_result_json(out.results[2]);
}

TEST_F(McpArmTest, ALargeResultReachesTheModelBoundedAndAnImageAsANote) {
  quorvex::testing::TempDir files;
  const fs::path folder = fs::canonical(files.path());
  std::string big;
  for (int line = 1; big.size() < (std::size_t{8} << 20); ++line) {
    big += "line " + std::to_string(line) + " " + std::string(80, 'x') + "\n";
  }
  testing::put(folder / "big.txt", big);
  turn_.mcp_servers = {node_server("files", {servers_.filesystem.string(), folder.string()}), everything()};
  const auto out = run_round(
      {call("c1", "mcp_call", mcp_call("files", "read_text_file", {{"path", (folder / "big.txt").string()}})),
       call("c2", "mcp_call", mcp_call("everything", "get-tiny-image", Json::object()))});

  const std::string read = out.results[0].body.value("content", "");
  ASSERT_FALSE(read.empty()) << tools::tool_result_json(out.results[0]);
  EXPECT_TRUE(read.starts_with("line 1 xxx")) << read.substr(0, 100);
  EXPECT_NE(read.find("\n[truncated "), std::string::npos);
  EXPECT_LE(read.size(), 12'100u);  // 12000 characters and the markers
  EXPECT_EQ(out.receipts[0].result, read);

  const std::string image = out.results[1].body.value("content", "");
  EXPECT_EQ(image,
            "Here's the image you requested:\n[image: image/png, 4033 bytes, not shown]\nThe image above is the MCP logo.")
      << tools::tool_result_json(out.results[1]);
}

TEST_F(McpArmTest, AServerThatForgotTheSessionIsConnectedAgainForTheCall) {
  auto first = std::make_unique<quorvex::testing::EverythingHttpServer>(servers_, "streamableHttp");
  const unsigned short port = first->port();
  McpServerPayload web;
  web.id = "web";
  web.url = first->url();
  turn_.mcp_servers = {web};
  const auto before = run_round({call("c1", "mcp_call", mcp_call("web", "echo", {{"message", "before"}}))});
  EXPECT_EQ(before.results[0].body["content"], "Echo: before") << tools::tool_result_json(before.results[0]);

  // The server starts again where it listened and knows no session: it refuses the old one with 400.
  first.reset();
  quorvex::testing::EverythingHttpServer again(servers_, "streamableHttp", port);
  const auto after = run_round({call("c2", "mcp_call", mcp_call("web", "echo", {{"message", "after"}}))});
  EXPECT_EQ(after.results[0].body["content"], "Echo: after") << tools::tool_result_json(after.results[0]);
  EXPECT_TRUE(live("web"));
}

TEST_F(McpArmTest, AProgramGetsTheSecretsStoredForItsServer) {
  const std::string secret = "tok-" + new_uuid_v4();
  ASSERT_TRUE(mcp_secrets_->store("fixture", "TOKEN", secret).ok());
  turn_.mcp_servers = {fixture(" fixture ", "basic")};
  const auto out = run_round({call("c1", "mcp_call", mcp_call("fixture", "env", {{"name", "TOKEN"}}))});
  EXPECT_EQ(out.results[0].body["content"], secret) << tools::tool_result_json(out.results[0]);
  EXPECT_EQ(out.results[0].body["server"], "fixture");
}

TEST_F(McpArmTest, AServerThatDiesMidCallFailsTheCallAndIsStartedAfreshNextTime) {
  turn_.mcp_servers = {fixture("dying", "dies-on-call")};
  const auto out = run_round({call("c1", "mcp_call", mcp_call("dying", "echo", {{"text", "hi"}})),
                              call("d1", "mcp_call", mcp_call("dying", "discover"))});
  const std::string error = out.results[0].body.value("error", "");
  EXPECT_TRUE(error.starts_with("tools/call: ")) << tools::tool_result_json(out.results[0]);
  EXPECT_EQ(out.receipts[0].label, "MCP Call failed");
  // The round goes on, and the next use connects a new process.
  EXPECT_FALSE(out.results[1].body.contains("error")) << tools::tool_result_json(out.results[1]);
  EXPECT_NE(out.results[1].body.value("content", "").find("- `echo`: Says the text back"), std::string::npos);
  EXPECT_TRUE(live("dying"));
}

TEST_F(McpArmTest, AHungCallHoldsBackNoOtherServerAndEndsWhenItsTurnStops) {
  turn_.mcp_servers = {fixture("slow", "basic"), everything()};
  runtime::CancellationToken stop;
  auto hung = start_round({call("h1", "mcp_call", mcp_call("slow", "hang"))}, "chat-slow", stop);
  // Wait until the hung call's session is open; the call itself then runs without the registry.
  for (int i = 0; i < 600 && !live("slow"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(live("slow"));

  const auto other = run_round({call("c1", "mcp_call", mcp_call("everything", "echo", {{"message", "meanwhile"}})),
                                call("c2", "mcp_call", mcp_call("slow", "echo", {{"text", "same server"}}))});
  EXPECT_EQ(other.results[0].body["content"], "Echo: meanwhile") << tools::tool_result_json(other.results[0]);
  EXPECT_EQ(other.results[1].body["content"], "same server") << tools::tool_result_json(other.results[1]);
  ASSERT_EQ(hung.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

  stop.cancel();
  ASSERT_EQ(hung.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const auto stopped = hung.get();
  ASSERT_EQ(stopped.results.size(), 1u);
  EXPECT_EQ(stopped.results[0].body["error"], "cancelled");
  EXPECT_EQ(stopped.results[0].body["tool"], "hang");
  EXPECT_EQ(stopped.receipts[0].status, "error");
  EXPECT_EQ(stopped.receipts[0].label, "MCP Call stopped");
  // The session outlives the abandoned call.
  EXPECT_TRUE(live("slow"));
}

}  // namespace
}  // namespace quorvex::dispatch
