// The provider tool list a turn offers: registry order, descriptions, the MCP server list.

#include "agent/catalogue/provider_tools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent/catalogue/tool_schemas.h"
#include "agent/core/agent_tool_registry.h"

namespace quorvex::tools {
namespace {

using records::stored::McpServerPayload;

McpServerPayload server(std::string id, std::optional<std::string> name = std::nullopt) {
  McpServerPayload payload;
  payload.id = std::move(id);
  payload.name = std::move(name);
  return payload;
}

std::vector<std::string> names_of(const std::vector<Json>& tools) {
  std::vector<std::string> names;
  for (const Json& tool : tools) names.push_back(tool["function"]["name"]);
  return names;
}

const AgentToolSpec& row(std::string_view name) {
  const AgentToolSpec* row = find_tool_spec(name);
  EXPECT_NE(row, nullptr) << name;
  return *row;
}

TEST(ProviderToolList, FollowsTheOfferedOrderAndIgnoresRepeatsAndUnknownNames) {
  const std::vector<std::string> offered{"files_make_edits", "workspace_query", "workspace_query",
                                         "no_such_tool", "workspace.read_files"};
  EXPECT_EQ(names_of(build_provider_tool_list(offered, {})),
            (std::vector<std::string>{"files_make_edits", "workspace_query"}));

  const std::vector<McpServerPayload> servers{server("github")};
  EXPECT_TRUE(build_provider_tool_list({}, servers).empty());

  std::vector<std::string> every;
  for (const AgentToolSpec& row : agent_tool_registry()) every.emplace_back(row.name);
  std::vector<std::string> reversed(every.rbegin(), every.rend());
  EXPECT_EQ(names_of(build_provider_tool_list(reversed, servers)), reversed);
  EXPECT_EQ(names_of(build_provider_tool_list(every, servers)), every);
}

// The list is built from objects kept between calls: every call gives each row's object as built afresh,
// and the servers of each call name themselves in mcp_call's.
TEST(ProviderToolList, EveryCallGivesEachRowsObjectAsBuiltAfresh) {
  std::vector<std::string> every;
  for (const AgentToolSpec& entry : agent_tool_registry()) every.emplace_back(entry.name);
  for (const std::vector<McpServerPayload>& servers :
       {std::vector<McpServerPayload>{}, std::vector<McpServerPayload>{server("github", "GitHub")},
        std::vector<McpServerPayload>{server("linear")}}) {
    std::vector<Json> afresh;
    for (const AgentToolSpec& entry : agent_tool_registry()) {
      if (auto tool = build_provider_tool(entry, servers)) afresh.push_back(std::move(*tool));
    }
    EXPECT_EQ(build_provider_tool_list(every, servers), afresh);
    std::vector<Json> changed = build_provider_tool_list(every, servers);
    changed.front()["function"]["description"] = "changed by its caller";
    EXPECT_EQ(build_provider_tool_list(every, servers), afresh);  // a caller's copy changes nothing kept
  }
}

TEST(ProviderToolList, ToolObjectsCarryTheRowAndItsSchema) {
  const std::vector<std::string> offered{"workspace_read_files"};
  const std::vector<Json> tools = build_provider_tool_list(offered, {});
  ASSERT_EQ(tools.size(), 1u);
  const Json& tool = tools[0];
  EXPECT_EQ(tool["type"], "function");
  EXPECT_EQ(tool.size(), 2u);
  EXPECT_EQ(tool["function"].size(), 3u);
  EXPECT_EQ(tool["function"]["description"], std::string(row("workspace_read_files").description));
  EXPECT_EQ(tool["function"]["parameters"], *build_tool_schemas("workspace_read_files"));
}

TEST(ProviderTool, ResearchWebStatesItsLookupLimit) {
  auto tool = build_provider_tool(row("research_web"), {});
  ASSERT_TRUE(tool.has_value());
  EXPECT_EQ(
      tool->at("function").at("description"),
      "Search the public web in one round. Architecture searches DuckDuckGo for your lookups (up to 4), "
      "opens "
      "the top pages, and returns one grounded brief. Use for current facts, docs, package/tooling truth, or "
      "source-backed writing. Deep multi-file workspace questions use research_codebase, not this tool. This "
      "tool is research_web.");
}

TEST(ProviderTool, McpCallListsTheConfiguredServers) {
  const std::string row_description(row("mcp_call").description);
  struct Case {
    std::vector<McpServerPayload> servers;
    std::string description;
    Json enumerated;
  };
  const Case cases[] = {
      {{}, row_description, nullptr},
      {{server("  "), server("")}, row_description, nullptr},
      {{server("github", "GitHub"), server(" linear ", "  ")},
       "User has available: GitHub, linear. Call discover for full details.",
       {"github", "linear"}},
      {{server("a", "Alpha"), server("b"), server("c", "Gamma")},
       "User has available: Alpha, b, Gamma. Call discover for full details.",
       {"a", "b", "c"}},
      {{server("1"), server(" "), server("2")},  // a blank id in between is passed over
       "User has available: 1, 2. Call discover for full details.",
       {"1", "2"}},
      {{server("a"), server("b"), server("c"), server("d"), server("e")},
       "User has available: a, b, c +2. Call discover for full details.",
       {"a", "b", "c", "d", "e"}},
  };
  for (const Case& c : cases) {
    auto tool = build_provider_tool(row("mcp_call"), c.servers);
    ASSERT_TRUE(tool.has_value());
    const Json& function = tool->at("function");
    EXPECT_EQ(function["description"], c.description);
    const Json& property = function["parameters"]["properties"]["server"];
    if (c.enumerated.is_null()) {
      EXPECT_FALSE(property.contains("enum"));
    } else {
      EXPECT_EQ(property["enum"], c.enumerated);
    }
  }
}

}  // namespace
}  // namespace quorvex::tools
