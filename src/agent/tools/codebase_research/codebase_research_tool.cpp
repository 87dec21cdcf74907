#include "agent/tools/codebase_research/codebase_research_tool.h"

#include "agent/tools/codebase_research/codebase_research_arm.h"
#include "agent/tools/codebase_research/codebase_research_input.h"

namespace quorvex::tools {
namespace {

runtime::Task<void> run_with_workspace_tools(ToolRound& round, std::span<const ToolCall> handled,
                                             ToolRoundOutput& output) {
  co_await run_codebase_research_call(round, handled.front(), output, round.workspace_tools);
}

constexpr std::string_view kResearchCodebaseAliases[] = {"research.codebase"};

constexpr ToolDeclaration kCodebaseResearchTools[] = {
    {.name = "research_codebase",
     .description =
         "Research this codebase. Returns a repo-aware brief for codebase questions, architecture discovery, and "
         "dependency understanding.",
     .aliases = kResearchCodebaseAliases,
     .schema = &input_schema<CodebaseResearchOffer>},
};

}  // namespace

const ToolFamily& codebase_research_tool_family() {
  static const ToolFamily family{.kind = ToolKind::CodebaseResearch,
                                 .labels = {"workspace_research", "Workspace research", "Research failed",
                                            "Research stopped", "Workspace research", true},
                                 .tools = kCodebaseResearchTools,
                                 .arm = &run_with_workspace_tools,
                                 .needs_folder = true,
                                 .batching = ToolBatching::kOneCall,
                                 .face = {ToolFaceStyle::kResearch}};
  return family;
}

}  // namespace quorvex::tools
