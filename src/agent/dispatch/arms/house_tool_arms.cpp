#include "agent/dispatch/arms/house_tool_arms.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "agent/core/round/arm_receipts.h"
#include "agent/dispatch/round/refusal_texts.h"
#include "agent/core/round/tool_receipts.h"
#include "agent/core/round/unrun_tool_calls.h"
#include "agent/tools/snippets/snippets_tool.h"
#include "agent/tools/skills/workspace_skills.h"
#include "brain/store_set_aside_event.h"

namespace quorvex::dispatch {

namespace {

// A job that ended abnormally: the call fails with what ended it.
void push_job_failure(const tools::ToolCall& call, const std::string& message, tools::ToolRoundOutput& output) {
  tools::push_tool_error_receipt(output, call, tools::build_rejected_tool_result(call, message), message);
}

}  // namespace

runtime::Task<void> run_skill_use(tools::ToolRound& round, const tools::ToolCall& call, tools::ToolRoundOutput& output) {
  if (!round.host.lanes) {
    push_job_failure(call, kChatLaneHostNotRegistered, output);
    co_return;
  }
  auto job = [lanes = round.host.lanes, thread_id = round.turn.thread_id, call]() {
    const tools::SkillToolContext context{*lanes, thread_id, std::nullopt};
    return tools::run_skill_use_tool(context, call);
  };
  std::optional<tools::SkillUseOutcome> outcome;
  try {
    outcome = co_await round.host.runtime.run_blocking(std::move(job));
  } catch (const std::exception& error) {
    push_job_failure(call, tools::failure_text(error), output);
    co_return;
  }
  if (!outcome->ok()) {
    tools::push_tool_error_receipt(output, call, std::move(outcome->result), outcome->receipt_text);
    co_return;
  }
  tools::push_tool_done_receipt(output, call, std::move(outcome->result), std::move(outcome->receipt_text),
                                std::move(*outcome->observation));
}

runtime::Task<void> run_snippets(tools::ToolRound& round, const tools::ToolCall& call, tools::ToolRoundOutput& output) {
  auto job = [folder = round.host.snippets_folder, thread_id = round.turn.thread_id, call]() {
    return tools::run_snippets_tool(folder, thread_id, call);
  };
  std::optional<tools::SnippetToolOutcome> outcome;
  try {
    outcome = co_await round.host.runtime.run_blocking(std::move(job));
  } catch (const std::exception& error) {
    push_job_failure(call, tools::failure_text(error), output);
    co_return;
  }
  if (round.host.events) brain::emit_stores_set_aside(*round.host.events, outcome->set_aside);
  if (outcome->error) {
    tools::push_tool_error_receipt(output, call, std::move(outcome->result), *outcome->error);
    co_return;
  }
  tools::push_tool_done_receipt(output, call, std::move(outcome->result), std::move(outcome->result_text),
                                std::move(outcome->observation));
}

}  // namespace quorvex::dispatch
