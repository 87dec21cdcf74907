// The tool objects a turn offers the model, kept byte for byte: for each way a turn's tools are offered,
// the provider tool list turn preparation builds is compared with the text kept in
// fixtures/offered_tool_schemas/<case>.json. A differing list is written beside the build
// (offered-tool-schemas/<case>.json) so the two can be compared.

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "agent/core/agent_tool_registry.h"
#include "agent/catalogue/provider_tools.h"
#include "agent/turn/rounds/offered_tool_catalogue.h"
#include "testing/file_text.h"

namespace quorvex::turn {
namespace {

using records::stored::McpServerPayload;

McpServerPayload mcp_server(std::string id, std::optional<std::string> name = std::nullopt) {
  McpServerPayload payload;
  payload.id = std::move(id);
  payload.name = std::move(name);
  return payload;
}

TurnFlagWord offer_flag_word(std::initializer_list<TurnFlag> set) {
  TurnFlagWord flags;
  for (TurnFlag flag : set) flags.set(flag, true);
  return flags;
}

ToolPreferences house_preferences(std::string surface, bool house_tools) {
  ToolPreferences preferences;
  preferences.surface = std::move(surface);
  preferences.whiteboard = preferences.snippets = preferences.browser = house_tools;
  return preferences;
}

TurnToolGates every_gate() {
  TurnToolGates gates;
  gates.mcp_servers_available = gates.web_research_available = gates.analysis_available =
      gates.browser_available = gates.workspace_bound = true;
  return gates;
}

std::string pretty_tool_list(const std::vector<Json>& tools) {
  Json list = Json::array();
  for (const Json& tool : tools) list.push_back(tool);
  return to_pretty_json_text(list).value() + "\n";
}

void expect_kept_tool_list(const std::string& name, const std::string& actual) {
  const auto kept = std::filesystem::path(QUORVEX_SOURCE_DIR) / "tests/agent/turn/rounds/fixtures/offered_tool_schemas" /
                    (name + ".json");
  if (std::filesystem::exists(kept) && testing::read_text(kept) == actual) return;
  const auto written = std::filesystem::path(QUORVEX_BUILD_DIR) / "offered-tool-schemas" / (name + ".json");
  testing::write_text(written, actual);
  ADD_FAILURE() << name << ": the offered tool list differs from " << kept << "; it is written to " << written;
}

TEST(OfferedToolSchemas, EveryOfferCaseKeepsItsToolObjectsByteForByte) {
  const TurnToolGates gates = every_gate();
  TurnToolGates bound;
  bound.workspace_bound = true;
  const std::vector<McpServerPayload> five_servers{mcp_server("github", "GitHub"), mcp_server("linear"),
                                                   mcp_server("  ", "Blank id"), mcp_server("sentry", "  "),
                                                   mcp_server("notion", "Notion")};
  const TurnFlagWord every_flag =
      offer_flag_word({TurnFlag::kSeatedVersions, TurnFlag::kTerminalLive, TurnFlag::kTerminalBlocked,
                 TurnFlag::kBrowserTab, TurnFlag::kBrowserTabFlag});
  struct Case {
    const char* name;
    ToolPreferences preferences;
    TurnToolGates gates;
    TurnFlagWord flags;
    std::vector<McpServerPayload> servers;
  };
  const std::vector<Case> cases = {
      {"desktop_every_gate_and_flag", house_preferences("desktop", true), gates, every_flag, five_servers},
      {"desktop_browser_tab_without_flag", house_preferences("desktop", true), gates,
       offer_flag_word({TurnFlag::kBrowserTab}), {mcp_server("github", "GitHub")}},
      {"desktop_without_browser_tab", house_preferences("local", true), gates, offer_flag_word({TurnFlag::kSeatedVersions}),
       {}},
      {"house_tools_off", house_preferences("desktop", false), gates, every_flag, {}},
      {"browser_edition", house_preferences("browser", true), gates, every_flag, {}},
      {"kestrevo_workspace", house_preferences(" kestrevo ", true), gates, every_flag, {}},
      {"workspace_only", house_preferences("desktop", false), bound, {}, {}},
      {"unbound", house_preferences("desktop", true), {}, {}, {}},
      {"roduzazed_drives_every_gate_and_flag", house_preferences("desktop", true), gates,
       offer_flag_word({TurnFlag::kOrchestratorDrives, TurnFlag::kSeatedVersions, TurnFlag::kTerminalLive,
                  TurnFlag::kTerminalBlocked, TurnFlag::kBrowserTab, TurnFlag::kBrowserTabFlag}),
       five_servers},
      {"roduzazed_drives_plain", house_preferences("desktop", false), bound, offer_flag_word({TurnFlag::kOrchestratorDrives}),
       {}},
      {"budget_exhausted", house_preferences("desktop", true), gates,
       offer_flag_word({TurnFlag::kBudgetExhausted, TurnFlag::kSeatedVersions}), five_servers},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> offered = offered_tool_names(c.preferences, c.gates, c.flags);
    expect_kept_tool_list(c.name, pretty_tool_list(tools::build_provider_tool_list(offered, c.servers)));
  }
}

// Rows no offer rule opens are still built the same way; every row of the registry is kept.
TEST(OfferedToolSchemas, EveryRegistryRowKeepsItsToolObjectByteForByte) {
  std::vector<std::string> every;
  for (const tools::AgentToolSpec& row : tools::agent_tool_registry()) every.emplace_back(row.name);
  expect_kept_tool_list("every_registry_row", pretty_tool_list(tools::build_provider_tool_list(every, {})));
  expect_kept_tool_list("every_registry_row_with_servers",
                   pretty_tool_list(tools::build_provider_tool_list(every, {{mcp_server("github", "GitHub")}})));
}

}  // namespace
}  // namespace quorvex::turn
