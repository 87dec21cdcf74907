// The result object, server catalogue, summary line and receipt details of `mcp_call`.

#include "agent/tools/mcp/mcp_call_results.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/text.h"
#include "support/text_clip.h"
#include "agent/core/arguments/tool_input.h"
#include "agent/core/tool_result.h"
#include "agent/core/tool_unit.h"
#include "agent/tools/mcp/mcp_tool.h"

namespace quorvex::tools {
namespace {

using records::stored::McpServerPayload;
using mcp::McpTool;

ToolCall call() { return {"call_1:p0", "mcp.call", "tc_9", Json{{"server", "gh"}, {"tool", "search"}}}; }

std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST(McpCallObservation, HoldsOnlyTheGivenMembers) {
  const Json failed = tool_result_json(
      mcp_call_observation(call(), "call", "", "", "search", "", std::string("server not configured")));
  EXPECT_EQ(keys_of(failed), (std::vector<std::string>{"emittedArguments", "error", "id", "mcpMode", "name",
                                                       "tool", "transportToolCallId", "wireKind"}));
  EXPECT_EQ(failed["wireKind"], "mcp");
  EXPECT_EQ(failed["name"], "mcp.call");
  EXPECT_EQ(failed["emittedArguments"], call().arguments);

  const Json done = tool_result_json(
      mcp_call_observation(call(), "discover", "gh", "GitHub", "discover", "# GitHub", std::nullopt));
  EXPECT_EQ(done["server"], "gh");
  EXPECT_EQ(done["serverName"], "GitHub");
  EXPECT_EQ(done["content"], "# GitHub");
  EXPECT_FALSE(done.contains("error"));

  // An empty error is still an error given; blank texts are not trimmed away.
  const Json empty_error = tool_result_json(mcp_call_observation(call(), "call", " ", "", "", "", std::string()));
  EXPECT_EQ(empty_error["error"], "");
  EXPECT_EQ(empty_error["server"], " ");
}

// The result keeps its body as its answer, the same as read back from its members: its receipt line and
// the call it is restated as are the same read either way.
TEST(McpCallObservation, TheResultsAnswerIsItsBodyAsReadBack) {
  const ToolResult results[] = {
      mcp_call_observation(call(), "call", "", "", "search", "", std::string("server not configured")),
      mcp_call_observation(call(), "discover", " gh ", "GitHub", "discover", "# GitHub", std::nullopt),
      mcp_call_observation(call(), "call", " ", "", "", "", std::string()),
  };
  const ToolFamily& family = mcp_tool_family();
  for (const ToolResult& result : results) {
    const ToolResult read = tool_result_from_json(tool_result_json(result));
    ASSERT_NE(result.answer_as<McpCallBody>(), nullptr) << result.body.dump();
    EXPECT_EQ(*result.answer_as<McpCallBody>(), read_tool_input_or_empty<McpCallBody>(read.body)) << result.body.dump();
    for (bool failed : {false, true}) {
      EXPECT_EQ(family.receipt_lines(result, failed), family.receipt_lines(read, failed)) << result.body.dump();
    }
    const FiredToolCall typed = family.restated_call(result, "mcp.call");
    const FiredToolCall as_read = family.restated_call(read, "mcp.call");
    EXPECT_EQ(typed.name, as_read.name);
    EXPECT_EQ(typed.arguments, as_read.arguments) << result.body.dump();
  }
}

McpServerPayload payload(std::string id, std::optional<std::string> name,
                         std::optional<std::string> transport, std::optional<std::string> command,
                         std::optional<std::vector<std::string>> args, std::optional<std::string> url) {
  McpServerPayload server;
  server.id = std::move(id);
  server.name = std::move(name);
  server.transport = std::move(transport);
  server.command = std::move(command);
  server.args = std::move(args);
  server.url = std::move(url);
  return server;
}

TEST(McpServerCatalog, RendersHeadingTransportCommandAddressAndTools) {
  struct Case {
    McpServerPayload server;
    std::vector<McpTool> tools;
    std::string text;
  };
  // The function is named as the model is offered it.
  const std::string kEmpty =
      "No tools listed yet. Call mcp_call with tool \"discover\" to populate this catalog.";
  const std::string kCall =
      "Call `mcp_call` with this server id, the exact tool name, and a JSON `arguments` object that matches the "
      "tool's input.";
  const Json search_input = Json::parse(
      R"({"type":"object","properties":{"query":{"type":"string","description":"Words to find"}},"required":["query"]})");
  const Case cases[] = {
      {payload(" gh ", " GitHub ", std::nullopt, " npx ", std::vector<std::string>{"-y", "@mcp/github"},
               std::nullopt),
       {{"search_issues", "Search issues", search_input},
        {"get_me", "  ", Json{{"type", "object"}}},
        {" spaced ", " kept as given ", Json::object()},
        {"no_schema", "", nullptr}},
       "# GitHub (`gh`)\nTransport: stdio\nCommand: npx -y @mcp/github\n\n## Tools\n- `search_issues`: "
       "Search issues\n"
       R"(  input: {"properties":{"query":{"description":"Words to find","type":"string"}},"required":["query"],"type":"object"})"
       "\n- `get_me`\n- ` spaced `:  kept as given \n- `no_schema`\n\n" +
           kCall},
      {payload("docs", "  ", std::nullopt, std::nullopt, std::nullopt, "   "),
       {},
       "# docs (`docs`)\nTransport: stdio\n\n" + kEmpty},
      {payload("docs", std::nullopt, std::nullopt, std::nullopt, std::nullopt, " https://mcp.example/docs "),
       {},
       "# docs (`docs`)\nTransport: http\nURL: https://mcp.example/docs\n\n" + kEmpty},
      {payload("local", std::nullopt, " sse ", "server", std::vector<std::string>{}, "http://127.0.0.1:9"),
       {},
       "# local (`local`)\nTransport: sse\nCommand: server\nURL: http://127.0.0.1:9\n\n" + kEmpty},
  };
  for (const Case& c : cases) EXPECT_EQ(render_mcp_server_catalog(c.server, c.tools), c.text);
}

TEST(McpServerCatalog, CutsAnOverlongSchemaOnACharacterBoundary) {
  // {"description":" is 16 bytes: the cut falls inside the first two-byte character.
  const Json schema{{"type", "object"},
                    {"description", std::string(kMaxCatalogSchemaBytes - 17, 'x') + "\u00e9\u00e9"}};
  const std::vector<McpTool> tools{{"big", "", schema}};
  const std::string catalog = render_mcp_server_catalog(payload("s", std::nullopt, std::nullopt, "run",
                                                                std::nullopt, std::nullopt),
                                                        tools);
  const std::size_t start = catalog.find("  input: ") + 9;
  const std::string input = catalog.substr(start, catalog.find('\n', start) - start);
  EXPECT_TRUE(input.ends_with("\u2026")) << input;
  EXPECT_EQ(input.size(), kMaxCatalogSchemaBytes - 1 + 3);
  EXPECT_TRUE(is_valid_utf8(input));
}

TEST(McpResultBound, BoundsAToolsTextAsTerminalOutputIsBounded) {
  std::string many_lines;
  for (int i = 1; i <= 1000; ++i) many_lines += "line " + std::to_string(i) + "\n";
  const std::string clipped_lines = bound_mcp_result_text(many_lines);
  EXPECT_TRUE(clipped_lines.starts_with("line 1\nline 2\n")) << clipped_lines.substr(0, 40);
  // 1001 lines: the text after the last line feed is a line too.
  EXPECT_NE(clipped_lines.find("\nline 60\n[truncated 881 lines]\nline 942\n"), std::string::npos) << clipped_lines;
  EXPECT_TRUE(clipped_lines.ends_with("line 1000\n")) << clipped_lines.substr(clipped_lines.size() - 20);

  // One line of 8 MiB keeps its head and tail around a marker, never cut inside a character.
  std::string huge = "\u00e9" + std::string(8 << 20, 'a') + "\u00e9end";
  const std::string clipped = bound_mcp_result_text(huge);
  EXPECT_TRUE(clipped.starts_with("\u00e9aaa"));
  EXPECT_TRUE(clipped.ends_with("a\u00e9end"));
  const std::string marker = "\n[truncated " + std::to_string(character_count(huge) - 12000) + " characters]\n";
  EXPECT_NE(clipped.find(marker), std::string::npos);
  EXPECT_EQ(character_count(clipped), 12000 + character_count(marker));

  // Short texts, blank lines and carriage returns stay as they are.
  for (const std::string text : {"", "a\r\n\r\nb", "node_modules/x\n\n  build\n"}) {
    EXPECT_EQ(bound_mcp_result_text(text), text);
  }
}

TEST(McpSummaryLine, LabelsCallsDiscoveriesAndFailures) {
  struct Case {
    Json result;
    std::string text;
    std::string detail;
    bool failed;
  };
  const Case cases[] = {
      {{{"mcpMode", "call"}, {"server", "gh"}, {"tool", "search"}, {"content", " 3 issues "}},
       "Called MCP: gh.search",
       "3 issues",
       false},
      {{{"mcpMode", "call"}, {"tool", "search"}, {"content", "x"}}, "Called MCP: search", "x", false},
      {{{"mcpMode", "call"}, {"server", "gh"}, {"tool", "DISCOVER"}, {"content", "cat"}},
       "Discovered MCP: gh",
       "cat",
       false},
      {{{"mcpMode", "call"}, {"server", "gh"}}, "Discovered MCP: gh", "", false},  // no tool: a discovery
      {{{"mcpMode", "discover"}}, "Discovered MCP", "", false},
      {{{"mcpMode", "call"}, {"server", "gh"}, {"tool", "search"}, {"error", " boom "}},
       "MCP failed: gh.search",
       "boom",
       true},
      {{{"mcpMode", "discover"}, {"server", "gh"}, {"error", "down"}},
       "MCP discovery failed: gh",
       "down",
       true},
      {{{"mcpMode", "discover"}, {"error", "down"}}, "MCP discovery failed", "down", true},
      {{{"mcpMode", "call"}, {"tool", "t"}, {"error", "no"}}, "MCP failed: t", "no", true},
      // A blank error is no failure; the detail falls back to content, then to displayResult.
      {{{"mcpMode", "call"}, {"server", "s"}, {"tool", "t"}, {"error", "  "}, {"displayResult", " shown "}},
       "Called MCP: s.t",
       "shown",
       false},
      {{{"mcpMode", 5}, {"server", 1}, {"tool", "t"}, {"content", 7}}, "Called MCP: t", "", false},
  };
  for (const Case& c : cases) {
    const summary::McpCall line = mcp_summary_line(read_tool_input_or_empty<McpCallBody>(c.result));
    EXPECT_EQ(line.text, c.text) << c.result.dump();
    EXPECT_EQ(line.detail, c.detail) << c.result.dump();
    EXPECT_EQ(line.failed, c.failed) << c.result.dump();
    EXPECT_EQ(line.detail_level, 4);
  }
}

}  // namespace
}  // namespace quorvex::tools
