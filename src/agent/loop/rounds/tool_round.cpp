#include "agent/loop/rounds/tool_round.h"

#include "agent/loop/rounds/browser_idle_release.h"

#include <algorithm>
#include <limits>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>

#include "agent/dispatch/execute_agent_tool.h"
#include "agent/loop/keep/turn_keep.h"
#include "agent/loop/wake/unoffered_calls.h"
#include "llm/provider_settings.h"
#include "agent/core/agent_tool_registry.h"
#include "agent/core/round/tool_round_output.h"
#include "agent/turn/faces/round_faces.h"
#include "agent/core/round/tool_receipts.h"
#include "agent/turn/rounds/tool_call_json_forms.h"
#include "agent/turn/rounds/tool_call_salvage.h"
#include "records/record_json.h"
#include "agent/turn/snapshot/settled_tool_events.h"
#include "agent/turn/snapshot/model_call_trace.h"

namespace quorvex::host_turn {
namespace {

constexpr std::size_t kUnplaced = std::numeric_limits<std::size_t>::max();

tools::TurnRequestMetadata batch_context(const HostTurnState& state, const ProviderReply& reply,
                                         const Intake& intake) {
  const start::TurnLaunch& launch = state.args.launch;
  tools::TurnRequestMetadata context = tools::turn_request_metadata(
      feed::host_turn_context_head(launch.job_id, launch.thread_id, launch.policy, launch.window_label));
  context.session_id = state.session_id;
  context.turn_id = state.turn_id;
  context.assistant_content = reply.content;
  context.transport_tool_calls = records::to_json_value(turn::transport_tool_call_forms(reply.tool_calls));
  context.tools = records::to_json_value(intake.expansion.calls);
  context.wake_index = state.wake_index;
  context.reasoning = reply.reasoning;
  context.reasoning_details = reply.reasoning_details ? *reply.reasoning_details : Json(nullptr);
  context.usage = turn::snake_case_usage_json(reply.usage);
  return context;
}

tools::ToolTurnContext tool_turn_context(const HostTurnState& state) {
  tools::ToolTurnContext turn;
  turn.thread_id = state.args.launch.thread_id;
  turn.turn_id = state.turn_id;
  turn.api_key = state.world.api_key;
  turn.side_call_model = state.world.model;
  turn.endpoint = llm::optional_chat_completions_url(state.world.endpoint);
  turn.mcp_servers = state.world.mcp_servers;
  turn.maker.api_base = state.world.desktop_api_base;
  if (!state.world.id_token.empty()) turn.maker.id_token = state.world.id_token;
  turn.conversation = state.world.messages;
  turn.terminal_board = state.request_terminal_board;
  return turn;
}

// The calls the dispatcher runs (`cut_off` false), or those whose arguments the transport cut off and that are
// refused instead (`cut_off` true), in call order.
std::vector<tools::ToolCall> dispatcher_calls(const std::vector<turn::ExpandedToolCall>& expanded, bool cut_off) {
  std::vector<tools::ToolCall> calls;
  calls.reserve(expanded.size());
  for (const turn::ExpandedToolCall& call : expanded) {
    if (call.transport_cut_not_run != cut_off) continue;
    calls.push_back(tools::ToolCall{call.id, call.name, call.transport_tool_call_id, call.arguments});
  }
  return calls;
}

// Each of `items` goes in before the first held item of a later call, so both stay in call order.
template <class T, class Position>
void merge_in_call_order(std::vector<T>& into, std::vector<T> items, Position position) {
  for (T& item : items) {
    const std::size_t at = position(item);
    auto later = std::find_if(into.begin(), into.end(), [&](const T& held) {
      const std::size_t held_at = position(held);
      return held_at != kUnplaced && held_at > at;
    });
    into.insert(later, std::move(item));
  }
}

// The calls cut off in transport answered as refused: a refused card each and the refusal the model reads.
tools::ToolRoundOutput cut_off_refusals(std::span<const tools::ToolCall> cut_off) {
  tools::ToolRoundOutput refused = tools::reject_all_tool_calls(cut_off, turn::kCutOffCallRefusal);
  for (tools::ToolReceipt& receipt : refused.receipts) tools::mark_policy_refusal(receipt);
  return refused;
}

// Where the call of `id` stands among the reply's calls.
std::size_t place_of(const std::vector<turn::ExpandedToolCall>& expanded, const std::string& id) {
  for (std::size_t i = 0; i < expanded.size(); ++i) {
    if (expanded[i].id == id || expanded[i].transport_tool_call_id == id) return i;
  }
  return kUnplaced;
}

// The cards of a round that waits on the user with the cut-off calls' refused cards among them, in call order:
// what a kill during the wait leaves of every call of the reply, as the settled round would have them.
std::vector<tools::ToolReceipt> with_cut_off_cards(const std::vector<turn::ExpandedToolCall>& expanded,
                                                   std::span<const tools::ToolCall> cut_off,
                                                   std::vector<tools::ToolReceipt> cards) {
  if (cut_off.empty()) return cards;
  merge_in_call_order(cards, std::move(cut_off_refusals(cut_off).receipts),
                      [&](const tools::ToolReceipt& receipt) { return place_of(expanded, receipt.id); });
  return cards;
}

// The calls cut off in transport answered as refused, merged into the round's results and receipts in call
// order.
void refuse_cut_off_calls(const std::vector<turn::ExpandedToolCall>& expanded,
                          std::span<const tools::ToolCall> cut_off, tools::ToolRoundOutput& round) {
  if (cut_off.empty()) return;
  tools::ToolRoundOutput refused = cut_off_refusals(cut_off);
  merge_in_call_order(round.results, std::move(refused.results), [&](const tools::ToolResult& result) {
    return place_of(expanded, result.transport_tool_call_id.empty() ? result.id : result.transport_tool_call_id);
  });
  merge_in_call_order(round.receipts, std::move(refused.receipts),
                      [&](const tools::ToolReceipt& receipt) { return place_of(expanded, receipt.id); });
}

template <class T>
void append_copies(std::vector<T>& into, const std::vector<T>& items) {
  into.insert(into.end(), items.begin(), items.end());
}

}  // namespace

runtime::Task<RoundEnd> run_turn_tool_round(HostTurnServices& services, HostTurnState& state,
                                            ProviderReply& reply, const Intake& intake,
                                            tools::ToolRoundOutput& round) {
  const std::vector<turn::ExpandedToolCall>& expanded = intake.expansion.calls;
  if (is_stopped(state)) {
    // What the reply said before its calls stays with the stopped turn.
    state.run.record.segments.push_back(turn::AssistantSegment{reply.content, reply.reasoning, {}, false, state.wake_index});
    co_return RoundEnd::Stopped;
  }
  const tools::TurnRequestMetadata metadata = batch_context(state, reply, intake);
  turn::emit_paint_face(services.emit, feed_identity(state), expanded);
  turn::emit_paint_face(services.emit, feed_identity(state), unoffered_calls(intake.expansion));

  const std::vector<tools::ToolCall> calls = dispatcher_calls(expanded, false);
  const std::vector<tools::ToolCall> cut_off = dispatcher_calls(expanded, true);
  const tools::ToolTurnContext turn = tool_turn_context(state);
  const std::unordered_set<std::string> offered(state.request_tool_names.begin(), state.request_tool_names.end());
  dispatch::ToolRoundRequest request{calls,         metadata,
                                     turn,          state.args.cancel,
                                     state.repeats, state.args.launch.window_label.value_or(""),
                                     state.args.launch.policy, &offered};
  // A call that waits on the user first has the round kept as far as it stands: its text and reasoning and every
  // call's card (the cut-off calls' refused ones among them), which is all a kill during the wait leaves of it.
  request.keep_before_wait = [&services, &state, &reply, &expanded,
                              &cut_off](std::vector<tools::ToolReceipt> cards) {
    std::vector<tools::ToolReceipt> all = with_cut_off_cards(expanded, cut_off, std::move(cards));
    return keep_waiting_round(services, state,
                              turn::AssistantSegment{reply.content, reply.reasoning, tools::tool_receipts_json(all), false,
                                                     state.wake_index});
  };
  round = co_await dispatch::execute_agent_tool(services.tools, std::move(request));
  refuse_cut_off_calls(expanded, cut_off, round);
  // The receipts leave as JSON: to the window, and into the run's record the stored turn is made of.
  std::vector<Json> receipts = tools::tool_receipts_json(round.receipts);
  // The calls of the reply to tools the request did not offer: refused cards for the window only.
  const std::vector<tools::ToolReceipt> refusals = unoffered_call_refusals(intake.expansion);
  turn::note_settled_tool_events(state.run.record, refusals);
  for (Json& refused : tools::tool_receipts_json(refusals)) receipts.push_back(std::move(refused));
  if (!receipts.empty()) emit_feed(services, state, Json{{"kind", "tool_results"}, {"events", receipts}});
  // A round the user stopped is kept as far as it ran (its reply and its calls' cards), as any other.
  const bool stopped = is_stopped(state);

  TurnRun& run = state.run;
  const std::uint64_t count = std::uint64_t(run.record.tool_count) + calls.size();
  run.record.tool_count = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, std::numeric_limits<std::uint32_t>::max()));
  for (const tools::ToolCall& call : calls) {
    if (tools::is_browser_tool(call.name)) run.browser_used = true;
  }
  if (!stopped) co_await count_idle_browser_calls(services, state.args.launch.thread_id, calls);
  // The side calls' traces join the turn's as they are stored.
  for (const llm::SideCallTrace& trace : round.side_traces)
    run.record.model_call_traces.push_back(records::to_json_value(trace));
  if (tools::has_side_usage(round)) add_usage(state, llm::counted_llm_usage(round.side_usage));
  append_copies(run.results, round.results);
  append_copies(run.receipts, round.receipts);
  turn::note_settled_tool_events(run.record, round.receipts);
  run.record.model_call_traces.push_back(turn::snapshot_turn_run(reply, state.wake_index, state.world.messages.size(),
                                                                 state.request_tool_names, state.request_model,
                                                                 state.request_started_at));
  run.record.segments.push_back(
      turn::AssistantSegment{reply.content, reply.reasoning, std::move(receipts), false, state.wake_index});
  co_return stopped ? RoundEnd::Stopped : RoundEnd::Done;
}

}  // namespace quorvex::host_turn
