// The round as the next request carries it: the assistant message asking for the calls (with its
// reasoning in the form the model's family takes) and one tool message per call with its result.
#include <utility>

#include "agent/current_versions/deposit_entries.h"
#include "agent/current_versions/round_file_seats.h"
#include "agent/loop/rounds/after_round.h"
#include "agent/receipts/fired_call_list.h"
#include "agent/receipts/receipt_lines.h"
#include "agent/side_calls/reasoning_condense.h"
#include "agent/tools/turn_seats.h"
#include "agent/turn/prompt/turn_opening.h"
#include "agent/turn/rounds/tool_round_messages.h"
#include "records/record_json.h"

namespace quorvex::host_turn {

runtime::Task<void> append_tool_round_messages(HostTurnServices& services, HostTurnState& state,
                                               const ProviderReply& reply, const Intake& intake,
                                               std::span<const tools::ToolResult> results, std::string opening_line) {
  if (reply.tool_calls.empty()) co_return;
  const std::vector<std::string> cv_paths =
      driven_by_orchestrator(state.args) && state.run.current_versions
          ? tools::collect_current_versions_paths(*state.run.current_versions)
          : std::vector<std::string>{};
  // The calls as they were fired: canonical names, the arguments the tools ran with, and no successful
  // skill load (its skill is seated in a message of its own).
  const std::vector<llm::ProviderToolCall> fired_calls = tools::tool_round_call_list(
      reply.tool_calls, tools::turn_seated_call_ids(results), tools::fire_tool_receipts(results));
  turn::ExpandedToolResults expanded = turn::expand_tool_results(
      fired_calls, results, state.calls_by_id, state.called_with_parsed_calls, cv_paths,
      !driven_by_orchestrator(state.args));
  std::vector<tools::wire::SalvagedCallMark> marks;
  for (const turn::ExpandedToolCall& call : intake.expansion.calls)
    marks.push_back({call.transport_tool_call_id, call.transport_truncated_mid_write});
  tools::wire::attach_truncation_notes(state.calls_by_id, marks);
  // The tool message of a salvaged write says so too: the model reads the note with the write's result.
  for (const tools::wire::SalvagedCallMark& mark : marks) {
    if (!mark.transport_truncated || !tools::wire::holds_truncation_note(state.calls_by_id, mark.call_id)) continue;
    std::string& text = expanded.result_texts[mark.call_id];
    if (text.find(tools::wire::kTransportTruncationNote) != std::string::npos) continue;
    text += text.empty() ? "" : "\n\n";
    text += tools::wire::kTransportTruncationNote;
  }

  if (fired_calls.empty()) co_return;
  llm::ProviderChatMessage assistant = llm::new_assistant_tool_calls_message(std::move(opening_line), fired_calls);
  gates::CondenseTurn condense{state.request_model,    state.world.api_key, state.world.endpoint,
                               state.args.launch.thread_id,    services.tools.provider, state.args.cancel};
  gates::CondenseResult condensed = co_await gates::condense_reasoning(assistant, reply, std::move(condense));
  for (const llm::SideCallTrace& trace : condensed.traces)
    state.run.record.model_call_traces.push_back(records::to_json_value(trace));
  add_usage(state, condensed.usage);
  state.turn_messages.push_back(std::move(assistant));
  for (const llm::ProviderToolCall& call : fired_calls) {
    std::string content;
    if (auto text = expanded.result_texts.find(call.id); text != expanded.result_texts.end()) content = text->second;
    llm::ProviderChatMessage message = llm::new_tool_result_message(call.id, std::move(content));
    if (auto record = expanded.result_records.find(call.id); record != expanded.result_records.end()) {
      if (auto fingerprints = tools::wire::collect_block_fingerprints(record->second))
        message = llm::with_message_metadata(std::move(message), std::move(*fingerprints));
    }
    state.turn_messages.push_back(std::move(message));
  }
  turn::trim_old_reasoning_details(state.turn_messages);
  co_return;
}

}  // namespace quorvex::host_turn
