#include "agent/tools/desktop_tool_executor.h"

#include <gtest/gtest.h>

namespace quorvex::tools {
namespace {

TEST(DesktopToolExecutor, WireNamesAreMatchedExactly) {
  const struct {
    const char* name;
    std::optional<DesktopTool> tool;
  } cases[] = {
      {"workspace_query", DesktopTool::WorkspaceQuery},
      {"workspace.query", DesktopTool::WorkspaceQuery},
      {"vovovedi.query", DesktopTool::WorkspaceQuery},
      {"workspace_read_files", DesktopTool::WorkspaceReadFiles},
      {"workspace.read_files", DesktopTool::WorkspaceReadFiles},
      {"workspace.read_file", DesktopTool::WorkspaceReadFiles},
      {"vovovedi.inspect_file", DesktopTool::WorkspaceReadFiles},
      {"Workspace.Query", std::nullopt},
      {" workspace.query", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& each : cases) EXPECT_EQ(desktop_tool_named(each.name), each.tool) << each.name;
}

TEST(DesktopToolExecutor, ResultIsWrittenTextFirst) {
  const ToolRunResult result{"read", Json{{"paths", Json::array()}, {"kind", "k"}}};
  EXPECT_EQ(to_json(result).dump(), R"({"text":"read","observation":{"kind":"k","paths":[]}})");
}

}  // namespace
}  // namespace quorvex::tools
