#include "agent/tools/codebase_research/codebase_research_arm.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agent/core/arguments/tool_input.h"
#include "agent/core/round/tool_cancel_tokens.h"
#include "agent/core/round/tool_receipts.h"
#include "agent/core/round/unrun_tool_calls.h"
#include "agent/job_entries/tool_job_entries.h"
#include "agent/research/side_call/research_side_call.h"
#include "agent/tools/codebase_research/codebase_research_input.h"
#include "agent/tools/shared/research_result/research_result.h"
#include "records/record_json.h"

namespace quorvex::tools {

ToolResult codebase_research_tool_result(const tools::ToolCall& call, const std::vector<std::string>& queries,
                                         std::string_view content, const std::optional<std::string>& error) {
  return research_tool_result(call, ResearchResult{"workspace_research", queries, std::string(content), error});
}

runtime::Task<void> run_codebase_research_call(ToolRound& round, const ToolCall& call, ToolRoundOutput& output,
                                               WorkspaceToolRunner workspace) {
  const std::string question = codebase_research_question_text(read_tool_input_or_empty<CodebaseResearchInput>(call.arguments));
  if (question.empty()) {
    const std::string message(kCodebaseResearchNeedsQuestion);
    push_tool_error_receipt(output, call, codebase_research_tool_result(call, {}, "", message), message);
    co_return;
  }

  SideCallLedger ledger;
  ResearchSideCalls calls{tool_call_context(round.turn), round.host.provider, round.cancel.child(), &ledger};
  ToolCancelGuard filed = register_tool_cancel_token(round.turn.thread_id, call.id, calls.cancel);

  auto researching = run_codebase_research(question, round.turn.folder_tree, calls, std::move(workspace));
  Result<CodebaseResearchOutcome> outcome = co_await std::move(researching);
  if (calls.cancel.is_cancelled()) {
    // Stopped from its card (or with the turn): what it found so far is not its answer.
    output.results.push_back(build_stopped_tool_result(call, kStoppedByUser));
    output.receipts.push_back(build_tool_stopped_receipt(call, kStoppedByUser));
  } else if (outcome.ok()) {
    const std::string& content = outcome->content;
    const std::vector<std::string> shown =
        outcome->queries.empty() ? std::vector<std::string>{question} : outcome->queries;
    std::vector<ToolJobEntry> jobs = completed_tool_jobs(call.id, shown, content);
    const std::string label = tool_progress_label(ToolKind::CodebaseResearch, shown, jobs.size());
    Json observation = records::to_json_value(
        ResearchObservation{.kind = "research.codebase", .queries = shown, .query = question, .jobs = std::move(jobs)});
    push_tool_done_receipt(output, call, codebase_research_tool_result(call, outcome->queries, content, std::nullopt),
                           content, std::move(observation), label);
  } else {
    push_tool_error_receipt(output, call, codebase_research_tool_result(call, {}, "", outcome.error()),
                            outcome.error());
  }
  merge_research_ledger(ledger, output);
}

}  // namespace quorvex::tools
