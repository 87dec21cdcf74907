// The inspect bookend: the files the side call named read through the agent tools' dispatcher as a
// `workspace_read_files` round the model never asked for, their bodies seated in the round's tool
// message, and the round appended to the conversation before the first request and to the turn's
// own messages, which the seating carries into every later request.
#include <algorithm>
#include <span>
#include <utility>

#include "agent/core/round/tool_repeat_tracker.h"
#include "agent/core/round/tool_round_output.h"
#include "agent/current_versions/round_file_seats.h"
#include "agent/current_versions/round_seating.h"
#include "agent/dispatch/execute_agent_tool.h"
#include "agent/feed/host_turn_feed_records.h"
#include "agent/loop/mise/mise_feed.h"
#include "agent/loop/mise/mise_side_call.h"
#include "agent/tools/desktop_tool_executor.h"
#include "agent/turn/rounds/tool_call_json_forms.h"
#include "agent/turn/rounds/tool_round_messages.h"
#include "llm/provider_settings.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::host_turn {
namespace {

feed::HostTurnFeedIdentity bookend_identity(const InspectBookendInput& input) {
  feed::HostTurnFeedIdentity identity;
  identity.job_id = input.job_id;
  identity.chat_id = input.thread_id;
  identity.policy = input.policy;
  if (!trim_white_space(input.window_label).empty()) identity.window_label = input.window_label;
  identity.session_id = input.session_id;
  identity.turn_id = input.world.turn_id;
  return identity;
}

tools::ToolTurnContext bookend_turn_context(const InspectBookendInput& input) {
  const turn::TurnWorld& world = input.world;
  tools::ToolTurnContext turn;
  turn.thread_id = input.thread_id;
  turn.turn_id = world.turn_id;
  turn.api_key = world.api_key;
  turn.side_call_model = world.model;
  turn.endpoint = llm::optional_chat_completions_url(world.endpoint);
  turn.mcp_servers = world.mcp_servers;
  turn.maker.api_base = world.desktop_api_base;
  if (!world.id_token.empty()) turn.maker.id_token = world.id_token;
  turn.conversation = world.messages;
  return turn;
}

std::vector<std::string> distinct_paths(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const std::string& path : collect_nonempty_trimmed(paths)) {
    if (std::find(out.begin(), out.end(), path) == out.end()) out.push_back(path);
  }
  return out;
}

// Whether some result of the round carries a file body for the model.
bool seated_any_file(std::span<const tools::ToolResult> results) {
  for (const tools::ToolResult& result : results) {
    if (tools::wire::collect_block_fingerprints(result)) return true;
  }
  return false;
}

}  // namespace

runtime::Task<InspectBookendResult> build_inspect_bookend(InspectBookendInput input) {
  if (input.cancel.is_cancelled()) co_return InspectBookendResult(std::string(kMiseCancelled));
  const std::vector<std::string> paths = distinct_paths(input.paths);
  tools::AgentToolHost& host = input.host;
  if (paths.empty() || !host.lanes || !host.index_locks) co_return InspectBookendResult(false);

  const llm::StreamedCompletion reply = turn::mint_inspect_tool_call(input.world, paths, "");
  const llm::ProviderToolCall& minted = reply.tool_calls.front();
  const std::vector<turn::ExpandedToolCall> expanded = {
      turn::ExpandedToolCall{minted.id, minted.function.name, minted.id, Json{{"paths", paths}}, false}};
  const std::vector<tools::ToolCall> calls = {
      tools::ToolCall{minted.id, minted.function.name, minted.id, Json{{"paths", paths}}}};

  const feed::HostTurnEventEmitter emit = mise_event_emitter(host);
  const feed::HostTurnFeedIdentity identity = bookend_identity(input);
  const Json tools_json = records::to_json_value(expanded);
  auto send = [&](Json delta) {
    if (!emit) return;
    feed::emit_host_turn_event(emit, feed::kProjectHostFeedAction,
                               feed::build_host_turn_feed_record(identity, std::move(delta)), input.llm);
  };
  send(Json{{"kind", "mise_inspect"}, {"status", "running"}, {"paths", paths}, {"tools", tools_json}});

  tools::TurnRequestMetadata metadata = tools::turn_request_metadata(
      feed::host_turn_context_head(input.job_id, input.thread_id, input.policy, identity.window_label));
  metadata.session_id = input.session_id;
  metadata.turn_id = input.world.turn_id;
  metadata.assistant_content = reply.content;
  metadata.transport_tool_calls = records::to_json_value(turn::transport_tool_call_forms(reply.tool_calls));
  metadata.tools = tools_json;
  const tools::ToolTurnContext turn_context = bookend_turn_context(input);
  tools::ToolRepeatTracker tracker;
  dispatch::ToolRoundRequest request{calls,   metadata,           turn_context, input.cancel,
                                     tracker, input.window_label, input.policy};
  tools::ToolRoundOutput output = co_await dispatch::execute_agent_tool(host, std::move(request));
  if (input.cancel.is_cancelled()) co_return InspectBookendResult(std::string(kMiseCancelled));
  // The bodies of the files read, seated in the round's results.
  auto seat = [&host, chat_id = input.thread_id, results = std::move(output.results)]() mutable {
    const tools::WorkspaceToolServices services{host.paths, *host.index_locks, *host.concern_snapshots,
                                                host.policies.get()};
    std::optional<records::CurrentVersionsDeposit> deposit;
    tools::wire::emit_inspect_seats(tools::wire::InspectContext{tools::workspace_paths_read(services), *host.lanes, chat_id}, results, deposit,
                                    std::nullopt, false);
    return std::move(results);
  };
  const std::vector<tools::ToolResult> results = co_await host.runtime.run_blocking(std::move(seat));
  if (input.cancel.is_cancelled()) co_return InspectBookendResult(std::string(kMiseCancelled));
  const bool seated = seated_any_file(results);
  send(Json{{"kind", "mise_inspect"},
            {"status", seated ? "done" : "empty"},
            {"paths", paths},
            {"events", tools::tool_receipts_json(output.receipts)}});
  if (!seated) co_return InspectBookendResult(false);

  // The round joins the turn's own messages and wires like any tool round, and goes out with the
  // first request as it stands.
  turn::ToolExchangeRecords& exchanges = input.turn_exchanges;
  turn::ExpandedToolResults expanded_results = turn::expand_tool_results(
      reply.tool_calls, results, exchanges.calls_by_id, exchanges.called_with_parsed_calls, {}, true);
  std::string content;
  if (auto text = expanded_results.result_texts.find(minted.id); text != expanded_results.result_texts.end())
    content = text->second;
  llm::ProviderChatMessage message = llm::new_tool_result_message(minted.id, std::move(content));
  if (auto record = expanded_results.result_records.find(minted.id); record != expanded_results.result_records.end()) {
    if (auto fingerprints = tools::wire::collect_block_fingerprints(record->second))
      message = llm::with_message_metadata(std::move(message), std::move(*fingerprints));
  }
  exchanges.wire.push_back(llm::new_assistant_tool_calls_message(reply.content, reply.tool_calls));
  exchanges.wire.push_back(std::move(message));
  std::vector<llm::ProviderChatMessage>& conversation = input.world.messages;
  conversation.insert(conversation.end(), exchanges.wire.end() - 2, exchanges.wire.end());
  co_return InspectBookendResult(true);
}

}  // namespace quorvex::host_turn
