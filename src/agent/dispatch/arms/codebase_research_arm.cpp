#include "agent/dispatch/arms/codebase_research_arm.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agent/tools/codebase_research/codebase_research.h"
#include "agent/tools/shared/research_side_call/research_side_call.h"
#include "agent/tools/desktop_tool_executor.h"
#include "agent/core/round/tool_cancel_tokens.h"
#include "agent/core/round/tool_receipts.h"
#include "agent/tools/shared/job_entries/tool_job_entries.h"
#include "agent/tools/shared/research_result/research_result.h"

namespace quorvex::dispatch {
namespace {

constexpr std::string_view kNoIndexLocks = "Workspace index locks are not registered.";
constexpr std::string_view kNoBinding = "The chat has no folder bind.";

// The chat's workspace tools, each run on the blocking pool.
tools::WorkspaceToolRunner workspace_tools_of(const tools::ToolRound& round) {
  return [&host = round.host, binding = round.binding](std::string name, Json arguments) {
    auto job = [paths = &host.paths, locks = host.index_locks, policies = host.policies,
                snapshots = host.concern_snapshots, binding,
                name = std::move(name), arguments = std::move(arguments)]() -> Result<std::string> {
      if (!binding) return Err(std::string(kNoBinding));
      if (!locks) return Err(std::string(kNoIndexLocks));
      try {
        const tools::WorkspaceToolServices services{*paths, *locks, *snapshots, policies.get()};
        auto ran = tools::execute_desktop_tool(services, name, arguments, {}, *binding);
        if (!ran.ok()) return Err(ran.error());
        return std::move(ran->text);
      } catch (const std::exception& failure) {
        return Err(std::string(failure.what()));
      }
    };
    return host.runtime.run_blocking(std::move(job));
  };
}

}  // namespace

runtime::Task<void> run_codebase_research_call(tools::ToolRound& round, const tools::ToolCall& call,
                                               tools::ToolRoundOutput& output) {
  const std::string question = tools::codebase_research_question_text(call.arguments);
  if (question.empty()) {
    const std::string message(tools::kCodebaseResearchNeedsQuestion);
    tools::push_tool_error_receipt(output, call, tools::codebase_research_tool_result(call, {}, "", message), message);
    co_return;
  }

  tools::SideCallLedger ledger;
  tools::ResearchSideCalls calls{tools::tool_call_context(round.turn), round.host.provider, round.cancel.child(),
                                 &ledger};
  tools::ToolCancelGuard filed = tools::register_tool_cancel_token(round.turn.thread_id, call.id, calls.cancel);

  auto researching = tools::run_codebase_research(question, round.turn.folder_tree, calls, workspace_tools_of(round));
  Result<tools::CodebaseResearchOutcome> outcome = co_await std::move(researching);
  if (outcome.ok()) {
    const std::string& content = outcome->content;
    const std::vector<std::string> shown =
        outcome->queries.empty() ? std::vector<std::string>{question} : outcome->queries;
    std::vector<Json> jobs = tools::completed_tool_event(call.id, shown, content);
    const std::string label = tools::tool_progress_label(tools::ToolKind::CodebaseResearch, shown, jobs.size());
    Json observation =
        tools::research_observation_json({"research.codebase", shown, question, std::move(jobs), std::nullopt});
    tools::push_tool_done_receipt(output, call,
                                  tools::codebase_research_tool_result(call, outcome->queries, content, std::nullopt),
                                  content, std::move(observation), label);
  } else {
    tools::push_tool_error_receipt(output, call, tools::codebase_research_tool_result(call, {}, "", outcome.error()),
                                   outcome.error());
  }
  tools::merge_research_ledger(ledger, output);
}

}  // namespace quorvex::dispatch
