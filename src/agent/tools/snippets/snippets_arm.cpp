#include "agent/tools/snippets/snippets_arm.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "agent/core/round/arm_receipts.h"
#include "agent/core/round/tool_receipts.h"
#include "agent/core/round/unrun_tool_calls.h"
#include "agent/tools/snippets/snippets_tool.h"
#include "records/record_json.h"
#include "brain/store_set_aside_event.h"
#include "snippets/snippets_db.h"
#include "support/diag.h"

namespace quorvex::tools {

runtime::Task<void> run_snippets(ToolRound& round, const ToolCall& call, ToolRoundOutput& output) {
  auto job = [folder = round.host.snippets_folder, legacy = round.host.paths.data, thread_id = round.turn.thread_id,
              call]() {
    // The window's library is the one library: what an earlier version kept apart for the agent joins it.
    if (Status adopted = snippets::adopt_legacy_snippets_db(folder, legacy); !adopted.ok()) {
      diag::line(diag::kDesktop, adopted.error());
    }
    return run_snippets_tool(folder, thread_id, call);
  };
  std::optional<SnippetToolOutcome> outcome;
  std::optional<std::string> failure;
  try {
    outcome = co_await round.host.runtime.run_blocking(std::move(job));
  } catch (const std::exception& error) {
    failure = failure_text(error);
  }
  if (failure) {
    push_tool_error_receipt(output, call, build_rejected_tool_result(call, *failure), *failure);
    co_return;
  }
  if (round.host.events) brain::emit_stores_set_aside(*round.host.events, outcome->set_aside);
  if (outcome->error) {
    push_tool_error_receipt(output, call, std::move(outcome->result), *outcome->error);
    co_return;
  }
  push_tool_done_receipt(output, call, std::move(outcome->result), std::move(outcome->result_text),
                         records::to_json_value(outcome->observation));
}

}  // namespace quorvex::tools
