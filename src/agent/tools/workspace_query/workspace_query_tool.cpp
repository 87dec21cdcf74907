#include "agent/tools/workspace_query/workspace_query_tool.h"

#include "agent/tools/workspace_query/workspace_query_arm.h"
#include "agent/tools/workspace_query/workspace_query_input.h"

namespace quorvex::tools {
namespace {

constexpr std::string_view kWorkspaceQueryAliases[] = {
    "workspace.query", "vovovedi.query", "vovovedi_query", "query", "vovovedi.find_files", "vovovedi.search_text"};

constexpr ToolDeclaration kWorkspaceQueryTools[] = {
    {.name = "workspace_query",
     .description =
         "Rank workspace files for natural keywords (names, symbols, path stems, concerns).\n"
         "Returns a short BEST MATCHES path list. Prefer LIKELY RELEVANT paths when they already cover the hunt.\n"
         "Use workspace_read_files to load file bodies.",
     .aliases = kWorkspaceQueryAliases,
     .schema = &input_schema<WorkspaceQueryInput>},
};

}  // namespace

const ToolFamily& workspace_query_tool_family() {
  static const ToolFamily family{.kind = ToolKind::Query,
                                 .labels = {"query", "Searched", "Search failed", "Search stopped", "Searching"},
                                 .tools = kWorkspaceQueryTools,
                                 .arm = &run_workspace_query,
                                 .needs_folder = true,
                                 .batching = ToolBatching::kQueryBatch};
  return family;
}

}  // namespace quorvex::tools
