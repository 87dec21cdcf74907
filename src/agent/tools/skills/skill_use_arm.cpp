#include "agent/tools/skills/skill_use_arm.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "agent/core/round/arm_receipts.h"
#include "agent/core/round/refusal_texts.h"
#include "agent/core/round/tool_receipts.h"
#include "agent/core/round/unrun_tool_calls.h"
#include "agent/tools/skills/workspace_skills.h"
#include "records/record_json.h"

namespace quorvex::tools {

runtime::Task<void> run_skill_use(ToolRound& round, const ToolCall& call, ToolRoundOutput& output) {
  std::optional<std::string> failure;
  if (!round.host.lanes) {
    failure = kChatLaneHostNotRegistered;
  }
  std::optional<SkillUseOutcome> outcome;
  if (!failure) {
    auto job = [lanes = round.host.lanes, thread_id = round.turn.thread_id, call]() {
      const SkillToolContext context{*lanes, thread_id, std::nullopt};
      return run_skill_use_tool(context, call);
    };
    try {
      outcome = co_await round.host.runtime.run_blocking(std::move(job));
    } catch (const std::exception& error) {
      failure = failure_text(error);
    }
  }
  if (failure) {
    push_tool_error_receipt(output, call, build_rejected_tool_result(call, *failure), *failure);
    co_return;
  }
  if (!outcome->ok()) {
    push_tool_error_receipt(output, call, std::move(outcome->result), outcome->receipt_text);
    co_return;
  }
  push_tool_done_receipt(output, call, std::move(outcome->result), std::move(outcome->receipt_text),
                         records::to_json_value(*outcome->observation));
}

}  // namespace quorvex::tools
