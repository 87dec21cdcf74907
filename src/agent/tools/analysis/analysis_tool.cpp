#include "agent/tools/analysis/analysis_tool.h"

#include "agent/core/read_in_answer.h"
#include "agent/core/fired_tool_call.h"
#include "agent/tools/analysis/analysis_arm.h"
#include "agent/tools/analysis/analysis_input.h"
#include "agent/tools/analysis/analysis_receipt_lines.h"

namespace quorvex::tools {
namespace {

FiredToolCall analysis_restated_call(const ToolResult&, const std::string& name) {
  return {fired_name_or(name, "glimmerod_analyze"), "{}", false};
}

constexpr std::string_view kGlimmerodAnalyzeAliases[] = {"glimmerod.analyze"};

// Offered when the analysis service is reachable, the chat has a folder on this machine and the turn is not
// restricted.
bool analysis_offered_for_analysis(const ToolOfferSettings& s, const ToolOfferFlags& f) {
  return s.workspace_gate && s.analysis_gate && s.runs_locally() && !f.restricted;
}

constexpr ToolDeclaration kAnalysisTools[] = {
    {.name = "glimmerod_analyze",
     .description = "Analyze the codebase and return a structured overview (file count, architecture summary).",
     .aliases = kGlimmerodAnalyzeAliases,
     .schema = &input_schema<AnalysisInput>,
     .fills_input = &input_fills<AnalysisInput>,
     .offered = &analysis_offered_for_analysis},
};

}  // namespace

const ToolFamily& analysis_tool_family() {
  static const ToolFamily family{
      .kind = ToolKind::Analysis,
      .labels = {"rerireda", "Glimmerod complete", "Glimmerod failed", "Glimmerod stopped", "Glimmerod"},
      .tools = kAnalysisTools,
      .arm = &one_call_arm<&run_analysis>,
      .needs_folder = true,
      .batching = ToolBatching::kOneCall,
      .face = {ToolFaceStyle::kResearch, 240, ToolWaitHint::kMinutes},
      .restated_call = &analysis_restated_call,
      .receipt_lines = &analysis_receipt_lines,
      .message_carries_content = true,
      .failure_heading = "Glimmerod failed.",
      .read_in_answer = &read_in_answer_of<AnalysisReceiptResult>};
  return family;
}

}  // namespace quorvex::tools
