// The MCP tool through the test host, with the turn's MCP servers given as the window's own
// settings: real servers from npm discovered and called, the tool's own error, an unknown server,
// and beside a hung call that the user stops, a server that dies mid-call while another answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "agent/dispatch/tool_round_host.h"
#include "testing/mcp_host_fixture.h"
#include "testing/temp_dir.h"

namespace quorvex::dispatch {
namespace {

namespace fs = std::filesystem;
using quorvex::testing::answer_value;
using testing::tool_call;

Json host_mcp_call(const std::string& id, const std::string& server, const std::string& tool,
              Json arguments = Json::object()) {
  return tool_call(id, "mcp_call", {{"server", server}, {"tool", tool}, {"arguments", std::move(arguments)}});
}

class McpArmHost : public quorvex::testing::McpServersHostTest<testing::ToolRoundHostTest> {};

TEST_F(McpArmHost, TheTurnsServersAreDiscoveredAndCalled) {
  quorvex::testing::TempDir files;
  const fs::path folder = fs::canonical(files.path());
  const Json servers = Json::array({node_server("everything", {servers_.everything.string(), "stdio"}),
                                    node_server("files", {servers_.filesystem.string(), folder.string()})});
  const Json round = run_round(
      "c1",
      Json::array({host_mcp_call("d1", "everything", "discover"), host_mcp_call("c1", "everything", "echo", {{"message", "hi"}}),
                   host_mcp_call("c2", "everything", "get-structured-content", {{"location", "New York"}}),
                   host_mcp_call("c3", "files", "read_text_file", {{"path", "/etc/hostname"}}),
                   host_mcp_call("c4", "elsewhere", "echo")}),
      {{"mcpServers", servers}});
  const Json& results = round["results"];
  const Json& receipts = round["toolEvents"];
  ASSERT_EQ(results.size(), 5u) << round;

  const std::string catalog = results[0].value("content", "");
  EXPECT_TRUE(catalog.starts_with("# Server everything (`everything`)\nTransport: stdio\n")) << results[0];
  EXPECT_NE(catalog.find("\n- `echo`: "), std::string::npos);
  EXPECT_EQ(receipts[0]["label"], "MCP Call");

  EXPECT_EQ(results[1]["content"], "Echo: hi");
  EXPECT_EQ(receipts[1]["status"], "done");
  // The text is the structured content as JSON: it is read once.
  EXPECT_EQ(results[2]["content"], R"({"temperature":33,"conditions":"Cloudy","humidity":82})");

  EXPECT_NE(results[3].value("error", "").find("Access denied"), std::string::npos) << results[3];
  EXPECT_EQ(receipts[3]["status"], "error");
  EXPECT_EQ(results[4]["error"], "Unknown MCP server: elsewhere");
  EXPECT_EQ(marked_processes(), 2u);
}

TEST_F(McpArmHost, BesideAHungCallADyingServerFailsAndAnotherAnswers) {
  const Json servers = Json::array({fixture_server("slow", "basic"), fixture_server("dying", "dies-on-call"),
                                    node_server("everything", {servers_.everything.string(), "stdio"})});
  const Json hung = start_round("chat-slow", Json::array({host_mcp_call("h1", "slow", "hang")}),
                                {{"mcpServers", servers}, {"liveTurn", true}});

  const Json round = run_round("chat-other",
                               Json::array({host_mcp_call("c1", "dying", "echo", {{"text", "hi"}}),
                                            host_mcp_call("c2", "everything", "echo", {{"message", "still here"}})}),
                               {{"mcpServers", servers}});
  EXPECT_TRUE(round["results"][0].value("error", "").starts_with("tools/call: ")) << round["results"][0];
  EXPECT_EQ(round["toolEvents"][0]["label"], "MCP Call failed");
  EXPECT_EQ(round["results"][1]["content"], "Echo: still here");

  answer_value(host().call("vantor_host_chat_turn_stop", Json{{"request", {{"threadId", "chat-slow"}}}}));
  const Json stopped = round_answer(hung);
  EXPECT_EQ(stopped["results"][0]["error"], "cancelled");
  EXPECT_EQ(stopped["toolEvents"][0]["label"], "MCP Call stopped");
}

}  // namespace
}  // namespace quorvex::dispatch
