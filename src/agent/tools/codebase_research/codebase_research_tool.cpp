#include "agent/tools/codebase_research/codebase_research_tool.h"

#include "agent/core/fired_tool_call.h"
#include "agent/core/read_in_answer.h"
#include "agent/core/tool_wire_text.h"
#include "agent/tools/codebase_research/codebase_research_arm.h"
#include "agent/tools/codebase_research/codebase_research_input.h"
#include "agent/tools/shared/research_result/research_receipt_lines.h"

namespace quorvex::tools {
namespace {

FiredToolCall codebase_research_restated_call(const ToolResult& result, const std::string& name) {
  return {fired_name_or(name, "research_codebase"),
          mint_wire_arguments(Json{{"codebase_understanding_queries", research_query_list(result)}}), false};
}

runtime::Task<void> run_with_workspace_tools(ToolRound& round, std::span<const ToolCall> handled,
                                             ToolRoundOutput& output) {
  co_await run_codebase_research_call(round, handled.front(), output, round.workspace_tools);
}

constexpr std::string_view kResearchCodebaseAliases[] = {"research.codebase"};

// Offered when the chat has a folder and the turn is not restricted.
bool codebase_research_offered_for_research(const ToolOfferSettings& s, const ToolOfferFlags& f) {
  return s.workspace_gate && !f.restricted;
}

constexpr ToolDeclaration kCodebaseResearchTools[] = {
    {.name = "research_codebase",
     .description =
         "Research this codebase. Returns a repo-aware brief for codebase questions, architecture discovery, and "
         "dependency understanding.",
     .aliases = kResearchCodebaseAliases,
     .schema = &input_schema<CodebaseResearchInput>,
     .fills_input = &input_fills<CodebaseResearchInput>,
     .offered = &codebase_research_offered_for_research},
};

}  // namespace

const ToolFamily& codebase_research_tool_family() {
  static const ToolFamily family{.kind = ToolKind::CodebaseResearch,
                                 .labels = {"workspace_research", "Workspace research", "Research failed",
                                            "Research stopped", "Workspace research", true},
                                 .tools = kCodebaseResearchTools,
                                 .arm = &run_with_workspace_tools,
                                 .needs_folder = true,
                                 .leaves_workspace_unchanged = true,
                                 .batching = ToolBatching::kOneCall,
                                 .face = {ToolFaceStyle::kResearch},
                                 .restated_call = &codebase_research_restated_call,
                                 .receipt_lines = &research_receipt_lines,
                                 .message_carries_content = true,
                                 .failure_heading = "Workspace research failed.",
                                 .read_in_answer = &read_in_answer_of<ResearchReceiptResult>};
  return family;
}

}  // namespace quorvex::tools
