// Tool name resolution, kinds and receipt labels of the agent tool registry.

#include "agent/core/agent_tool_registry.h"

#include <gtest/gtest.h>

#include "agent/core/tool_unit.h"
#include "agent/tools/agent_tool_list.h"

#include <set>
#include <string>
#include <vector>

namespace quorvex::tools {
namespace {

TEST(AgentToolRegistry, HasTwentyTwoRowsAndEverySpellingNamesOneRow) {
  const auto rows = agent_tool_registry();
  ASSERT_EQ(rows.size(), 22u);
  EXPECT_EQ(rows.front().name, "workspace_read_files");
  EXPECT_EQ(rows.back().name, "user_snippets_search");
  std::set<std::string_view> seen;
  std::size_t aliases = 0;
  for (const AgentToolSpec& row : rows) EXPECT_TRUE(seen.insert(row.name).second) << row.name;
  for (const AgentToolSpec& row : rows) {
    for (std::string_view alias : row.aliases) {
      ++aliases;
      EXPECT_TRUE(seen.insert(alias).second) << alias;
      // Every alias resolves back to its own row.
      EXPECT_EQ(canonical_tool_wire_name(alias), std::string(row.name)) << alias;
    }
  }
  EXPECT_EQ(aliases, 99u);
}

TEST(AgentToolRegistry, ResolvesNamesInEveryAcceptedSpelling) {
  struct Case {
    std::string name;
    std::optional<std::string> wire;
  };
  const std::vector<Case> cases{
      {" workspace.read_files ", "workspace_read_files"},  // trimmed, then dots to underscores
      {"vovovedi.find_files", "workspace_query"},
      {"query", "workspace_query"},
      {"vovovedi.query", "workspace_query"},  // an alias, although its underscored form is no wire name
      {"terminal.run", "terminal_run"},
      {"run_terminal", "terminal_run"},
      {"user.snippets.stash", "user_snippets_stash"},
      {"housetools.user.read_snippet", "user_snippets_search"},
      {"inspect", "browser_inspect_page"},  // not the workspace read
      {"read", "workspace_read_files"},
      {"navigate", "browser_inspect_page"},
      {"file.edit", "files_make_edits"},
      {"TERMINAL.RUN", std::nullopt},  // no step folds case
      {"Workspace_Query", std::nullopt},
      {"no.such.tool", std::nullopt},
      {" \t ", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(canonical_tool_wire_name(c.name), c.wire) << "'" << c.name << "'";

  EXPECT_EQ(find_tool_spec(" mcp_call"), nullptr);  // the exact lookup does not trim
  ASSERT_NE(find_tool_spec("mcp_call"), nullptr);
  EXPECT_EQ(wire_tool_name_or_raw(" no.such.tool "), "no.such.tool");
  EXPECT_EQ(wire_tool_name_or_raw("   "), "");
  EXPECT_EQ(wire_tool_name_or_raw("mcp.use"), "mcp_call");
  EXPECT_EQ(lookup_tool_spec("no.such.tool"), nullptr);
  EXPECT_EQ(tool_kind_of_name("no.such.tool"), ToolKind::Reject);
  EXPECT_EQ(wire_kind(tool_kind_of_name("micro_mutation.apply")), "mutation");
  EXPECT_EQ(wire_kind(ToolKind::Reject), "reject");
  EXPECT_TRUE(is_browser_tool("browser.go_back"));
  EXPECT_FALSE(is_browser_tool(""));
  EXPECT_FALSE(is_browser_tool("workspace_query"));
}

TEST(AgentToolRegistry, LabelsByKind) {
  EXPECT_EQ(tool_kind_done_label(ToolKind::Ask), "Answered Question");
  EXPECT_EQ(tool_kind_failure_label(ToolKind::Mcp, "  CANCELLED "), "MCP Call stopped");
  EXPECT_EQ(tool_kind_failure_label(ToolKind::Mcp, "cancelled."), "MCP Call failed");
  EXPECT_EQ(tool_kind_failure_label(ToolKind::Mcp, "canceled"), "MCP Call failed");
  EXPECT_EQ(tool_kind_failure_label(ToolKind::Mcp, ""), "MCP Call failed");
  EXPECT_EQ(tool_kind_failure_label(ToolKind::WebResearch, "cancelled"), "Web search stopped");
  EXPECT_EQ(tool_kind_failure_label(ToolKind::Snippet, "boom"), "Snippet failed");
  EXPECT_EQ(tool_kind_failure_label(ToolKind::Reject, "boom"), "Failed");
  EXPECT_EQ(tool_kind_progress_label(ToolKind::WebResearch, 3), "Web search \u00b7 3");
  EXPECT_EQ(tool_kind_progress_label(ToolKind::WebResearch, 1), "Web search");
  EXPECT_EQ(tool_kind_progress_label(ToolKind::CodebaseResearch, 2), "Workspace research \u00b7 2");
  EXPECT_EQ(tool_kind_progress_label(ToolKind::Query, 7), "Searching");
}

TEST(AgentToolRegistry, WorkspaceLookupRoundGoesByTheNamesAsWritten) {
  const auto round = [](std::vector<std::string> names) {
    std::vector<ToolCall> calls;
    for (auto& name : names) calls.push_back(ToolCall{"id", std::move(name), "", Json::object()});
    return round_has_workspace_lookup(calls);
  };
  EXPECT_TRUE(round({"terminal_run", "vovovedi_inspect_file"}));
  EXPECT_TRUE(round({" workspace.read_file "}));
  EXPECT_FALSE(round({"read_file"}));  // an alias, but not a lookup spelling
  EXPECT_FALSE(round({}));
}

// What the registry tells of a name's family comes from the family's own declaration, for any family handed
// over, not from a list of names it keeps.
TEST(AgentToolRegistry, FamilyPropertiesComeFromTheDeclarations) {
  static constexpr std::string_view kTabAliases[] = {"tab.poke"};
  static constexpr ToolDeclaration kTabTools[] = {{.name = "tab_poke", .description = "d", .aliases = kTabAliases}};
  static constexpr std::string_view kLookSpellings[] = {"look_around", "look.around"};
  static constexpr std::string_view kLookPrefixes[] = {"peek."};
  static constexpr ToolDeclaration kLookTools[] = {{.name = "look_around", .description = "d"}};
  static constexpr std::string_view kAskSpellings[] = {"ask_web"};
  static constexpr ToolDeclaration kAskTools[] = {{.name = "ask_web", .description = "d"}};
  static const ToolFamily tab{.kind = ToolKind::Browser, .tools = kTabTools, .works_in_browser_tab = true};
  static const ToolFamily look{.kind = ToolKind::Terminal,
                               .tools = kLookTools,
                               .round_opening = {.spellings = kLookSpellings, .prefixes = kLookPrefixes}};
  static const ToolFamily ask{.kind = ToolKind::WebResearch,
                              .tools = kAskTools,
                              .round_opening = {.spellings = kAskSpellings, .line = "Asking around..."}};
  static const ToolFamily browser_kind_only{.kind = ToolKind::Browser, .tools = kTabTools};
  const ToolFamily* const families[] = {&tab, &look, &ask};
  install_agent_tool_families(families);
  const auto round = [](std::vector<std::string> names) {
    std::vector<ToolCall> calls;
    for (auto& name : names) calls.push_back(ToolCall{"id", std::move(name), "", Json::object()});
    return calls;
  };
  EXPECT_TRUE(is_browser_tool(" tab.poke "));
  EXPECT_FALSE(is_browser_tool("look_around"));
  EXPECT_TRUE(round_has_workspace_lookup(round({"ask_web", " look.around "})));
  EXPECT_TRUE(round_has_workspace_lookup(round({"peek.anything"})));
  EXPECT_FALSE(round_has_workspace_lookup(round({"ask_web", "workspace_query"})));
  EXPECT_EQ(round_opening_line(round({"tab_poke", "ask_web"})), "Asking around...");
  EXPECT_EQ(round_opening_line(round({"look_around"})), "");
  // A browser kind alone does not make a tool a browser tool.
  const ToolFamily* const other[] = {&browser_kind_only};
  install_agent_tool_families(other);
  EXPECT_FALSE(is_browser_tool("tab_poke"));
  install_agent_tool_families(agent_tool_list());
  EXPECT_TRUE(is_browser_tool("browser.go_back"));
  EXPECT_EQ(round_opening_line(round({"terminal_run", "research_web"})), "Let me do a search...");
}

}  // namespace
}  // namespace quorvex::tools
