#include "agent/tools/desktop_tool_executor.h"

#include <gtest/gtest.h>

#include "agent/tools/agent_tool_list.h"

namespace quorvex::tools {
namespace {

TEST(DesktopToolExecutor, WireNamesAreMatchedExactly) {
  const struct {
    const char* name;
    std::optional<ToolKind> kind;
  } cases[] = {
      {"workspace_query", ToolKind::Query},
      {"workspace.query", ToolKind::Query},
      {"vovovedi.query", ToolKind::Query},
      {"workspace_read_files", ToolKind::ReadFiles},
      {"workspace.read_files", ToolKind::ReadFiles},
      {"workspace.read_file", ToolKind::ReadFiles},
      {"vovovedi.inspect_file", ToolKind::ReadFiles},
      {"workspace_read_file", std::nullopt},  // a registry alias the executor does not take
      {"query", std::nullopt},
      {"terminal_run", std::nullopt},
      {"Workspace.Query", std::nullopt},
      {" workspace.query", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& each : cases) {
    const ToolFamily* family = desktop_tool_family(each.name);
    EXPECT_EQ(family != nullptr ? std::optional<ToolKind>(family->kind) : std::nullopt, each.kind) << each.name;
  }
}

// The executor runs exactly the families that declare a workspace run, one for each role it serves.
TEST(DesktopToolExecutor, RunsTheFamiliesThatDeclareAWorkspaceRun) {
  std::vector<ToolKind> running;
  for (const ToolFamily* family : agent_tool_list()) {
    if (family->workspace_run == nullptr) continue;
    running.push_back(family->kind);
    ASSERT_NE(family->workspace_run->run, nullptr);
    for (std::string_view name : family->workspace_run->names) EXPECT_EQ(desktop_tool_family(name), family) << name;
  }
  EXPECT_EQ(running, (std::vector<ToolKind>{ToolKind::ReadFiles, ToolKind::Query}));
  EXPECT_EQ(find_tool_family(ToolKind::ReadFiles)->workspace_run->serves, WorkspaceRunRole::kPathsRead);
  EXPECT_EQ(find_tool_family(ToolKind::Query)->workspace_run->serves, WorkspaceRunRole::kContentSearch);
  EXPECT_EQ(paths_read_tool_name(), "workspace_read_files");
}

TEST(DesktopToolExecutor, ResultIsWrittenTextFirst) {
  const ToolRunResult result{"read", Json{{"paths", Json::array()}, {"kind", "k"}}};
  EXPECT_EQ(to_json(result).dump(), R"({"text":"read","observation":{"kind":"k","paths":[]}})");
}

}  // namespace
}  // namespace quorvex::tools
