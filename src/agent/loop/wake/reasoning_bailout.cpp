#include "agent/loop/wake/reasoning_bailout.h"

#include <utility>

#include "agent/loop/wake/failure_dispatch.h"
#include "llm/structured_completion.h"
#include "records/json_schema.h"
#include "records/record_json.h"
#include "records/replies/turn_gate_replies.h"
#include "runtime/timer.h"
#include "support/text.h"
#include "support/time.h"
#include "agent/turn/snapshot/model_call_trace.h"

namespace quorvex::host_turn {

std::string_view bailout_condenser_prompt() {
  return "You are a reasoning bailout condenser.\n\n"
         "A coding agent has been reasoning for too long and is trapped in a loop. You are given everything it "
         "reasoned so far. Your job is to distill it into action so the agent can snap out of it and move.\n\n"
         "Extract:\n"
         "1. DECISIONS \u2014 the concrete conclusions the reasoning reached. What did it figure out? What did it "
         "settle on? Only what is actually decided, not open questions.\n"
         "2. NEXT_MOVE \u2014 the minimum mutation(s) that move this forward regardless of what comes after. Tool "
         "calls this wake. Not a plan. Not a list of later steps.\n\n"
         "Be terse. The agent is stuck; it needs clarity, not more words.\n\n"
         "No commentary. Call vantor_reasoning_bailout.";
}

std::string_view bailout_spin_text() {
  return "You were spinning out vs taking action. You have enough to act. Act on the minimum mutation(s) that "
         "moves this forward regardless of what comes after by calling the tool(s) now. You can re-assess where "
         "you stand in the subsequent turn.";
}

std::string combine_reasoning_text(std::string_view first, std::string_view second) {
  if (!first.empty() && !second.empty()) return std::string(first) + "\n" + std::string(second);
  return std::string(first.empty() ? second : first);
}

llm::SideCallTrace bailout_exchange_record(std::string_view model, std::string_view reasoning,
                                           std::string_view started_at, std::string_view raw_reply,
                                           const llm::LlmUsage& usage, const std::optional<std::string>& error) {
  const std::string name(kBailoutSchemaName);
  llm::SideCallTrace record = llm::side_call_trace_head("bailout", "REASONING BAILOUT", name, model, 2, started_at);
  record.request_body.messages = {llm::SideCallTraceMessage{"system", std::string(bailout_condenser_prompt()), {}, {}},
                                  llm::SideCallTraceMessage{"user", std::string(reasoning), {}, {}}};
  record.request_body.tools =
      std::vector<llm::SideCallTool>{llm::SideCallTool{"function", {name, std::nullopt, Json{{"type", "object"}}}}};
  record.request_body.tool_choice = llm::ForcedToolChoice{"function", {name}};
  record.content = std::string(raw_reply);
  record.error = error;
  record.response.content = std::string(raw_reply);
  record.response.usage = llm::provider_usage_block(usage);
  record.response.error = error;
  return record;
}

namespace {

struct Condensed {
  std::string nudge;
  llm::SideCallTrace record;
  llm::LlmUsage usage;
};

runtime::Task<std::optional<Condensed>> condense(HostTurnServices& services, HostTurnState& state,
                                                 const std::string& reasoning) {
  const turn::TurnWorld& world = state.world;
  if (is_stopped(state) || trim_white_space(world.api_key).empty() || trim_white_space(world.model).empty())
    co_return std::nullopt;
  llm::StructuredCallInputs inputs;
  inputs.api_key = world.api_key;
  inputs.model = world.model;
  inputs.messages = {llm::new_chat_message("system", bailout_condenser_prompt()),
                     llm::new_chat_message("user", reasoning)};
  inputs.tool_name = std::string(kBailoutSchemaName);
  inputs.schema = records::json_schema(describe(records::Tag<records::turn_gate::BailoutReply>{}));
  inputs.endpoint = world.endpoint;
  inputs.thread_id = state.args.launch.thread_id;
  inputs.referer = services.tools.provider.referer;
  inputs.cancel = state.args.cancel.child();
  inputs.openrouter_url = services.tools.provider.openrouter_url;
  inputs.transfers = services.tools.provider.transfers;
  const runtime::CancellationToken cancel = inputs.cancel;
  const std::string started_at = now_rfc3339();
  auto call = llm::structured_json_completion<records::turn_gate::BailoutReply>(std::move(inputs),
                                                                               llm::parse_bailout_output);
  auto answer = co_await runtime::with_timeout(std::move(call), kBailoutTimeout);
  if (!answer) {
    cancel.cancel();
    co_return std::nullopt;
  }
  if (!answer->ok()) co_return std::nullopt;
  const std::string decisions = trimmed((*answer)->reply.decisions);
  const std::string next_move = trimmed((*answer)->reply.next_move);
  if (decisions.empty() && next_move.empty()) co_return std::nullopt;
  Condensed condensed;
  condensed.nudge = "Your reasoning was halted at the bailout threshold. Here is what you concluded:\n\nDECISIONS:\n" +
                    decisions + "\n\nNEXT MOVE:\n" + next_move + "\n\n" + std::string(bailout_spin_text());
  condensed.usage = (*answer)->usage;
  condensed.record = bailout_exchange_record(world.model, reasoning, started_at, (*answer)->raw_text,
                                             condensed.usage, std::nullopt);
  co_return condensed;
}

}  // namespace

bool may_bail_out(HostTurnState& state) {
  if (state.bailouts_in_a_row >= kMaxBailoutsInARow) return false;
  ++state.bailouts_in_a_row;
  return true;
}

runtime::Task<void> bail_out_of_reasoning(HostTurnServices& services, HostTurnState& state, std::string reasoning) {
  record_failed_wake_trace(state, "reasoning_bailout", reasoning);

  std::optional<Condensed> condensed = co_await condense(services, state, reasoning);
  std::string nudge;
  if (condensed) {
    add_usage(state, condensed->usage);
    state.run.record.model_call_traces.push_back(records::to_json_value(condensed->record));
    nudge = std::move(condensed->nudge);
  } else {
    state.run.record.model_call_traces.push_back(records::to_json_value(bailout_exchange_record(
        state.world.model, reasoning, now_rfc3339(), "", llm::LlmUsage{}, std::string(kBailoutFailedNote))));
    nudge = std::string(bailout_spin_text());
  }
  emit_feed(services, state, Json{{"kind", "wake_return"}});
  state.pending_nudge = llm::new_chat_message("system", nudge);
  state.carried_reasoning = combine_reasoning_text(state.carried_reasoning, reasoning);
  if (state.bailout_streak_wake == 0) state.bailout_streak_wake = state.wake_index;
  next_wake(state);
}

}  // namespace quorvex::host_turn
