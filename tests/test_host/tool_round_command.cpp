#include "tool_round_command.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/core/agent_tool_host_of.h"
#include "agent/dispatch/execute_agent_tool.h"
#include "records/loose_readers.h"
#include "lanes/live_generations.h"
#include "runtime/cancellation.h"
#include "runtime/timer.h"
#include "agent/core/round/tool_round_output.h"
#include "registry/host_turn_dispatch.h"
#include "agent/turn/turn_world_mint.h"

namespace quorvex::test_host {

namespace {

std::string round_text_arg(const Json& args, const char* key) {
  auto found = args.find(key);
  return found != args.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::vector<tools::ToolCall> read_calls(const Json& args) {
  std::vector<tools::ToolCall> calls;
  auto found = args.find("calls");
  if (found == args.end() || !found->is_array()) return calls;
  for (const Json& item : *found) {
    tools::ToolCall call;
    call.id = round_text_arg(item, "id");
    call.name = round_text_arg(item, "name");
    call.transport_tool_call_id = round_text_arg(item, "transportToolCallId");
    if (call.transport_tool_call_id.empty()) call.transport_tool_call_id = call.id;
    auto arguments = item.find("arguments");
    call.arguments = arguments != item.end() ? *arguments : Json::object();
    calls.push_back(std::move(call));
  }
  return calls;
}

runtime::Task<void> stop_later(runtime::CancellationToken token, std::chrono::milliseconds after) {
  co_await runtime::sleep_for(after);
  token.cancel();
}

runtime::Task<void> run_round(shell::App& app, shell::InvokeCall call, tools::ToolRepeatTracker& tracker) {
  const Json args = std::holds_alternative<Json>(call.args) ? std::get<Json>(call.args) : Json::object();
  tools::ToolTurnContext turn;
  turn.thread_id = round_text_arg(args, "threadId");
  turn.turn_id = round_text_arg(args, "turnId");
  if (turn.turn_id.empty()) turn.turn_id = "test-host-turn";
  turn.api_key = round_text_arg(args, "apiKey");
  turn.side_call_model = round_text_arg(args, "sideCallModel");
  if (std::string endpoint = round_text_arg(args, "endpoint"); !endpoint.empty()) turn.endpoint = endpoint;
  turn.folder_tree = round_text_arg(args, "folderTree");
  // The servers of the turn, as the window's own settings give them.
  if (auto servers = args.find("mcpServers"); servers != args.end()) {
    const auto preferences = records::read_loose_record<records::WakeToolPrefs>(Json{{"mcpServers", *servers}});
    turn.mcp_servers = turn::turn_mcp_servers(preferences, records::stored::McpServerOrigin::kLocalWindow);
  }
  const std::vector<tools::ToolCall> calls = read_calls(args);
  const Json given_metadata = args.contains("metadata") ? args["metadata"] : Json::object();
  tools::TurnRequestMetadata metadata = records::read_loose_record<tools::TurnRequestMetadata>(given_metadata);
  metadata.thread_id = turn.thread_id;
  metadata.turn_id = turn.turn_id;
  if (!metadata.window_label) metadata.window_label = round_text_arg(args, "windowLabel");

  runtime::CancellationToken cancel;
  if (auto after = args.find("stopAfterMs"); after != args.end() && after->is_number_unsigned()) {
    if (after->get<std::uint64_t>() == 0) cancel.cancel();  // stopped before the round starts
    auto stopper = [cancel, ms = std::chrono::milliseconds(after->get<std::uint64_t>())] {
      return stop_later(cancel, ms);
    };
    app.call_tasks().spawn(std::move(stopper));
  }
  tools::AgentToolHost host = commands::agent_tool_host(app);
  if (auto limit = args.find("requestTimeoutMs"); limit != args.end() && limit->is_number_unsigned()) {
    host.host_turn_request_timeout_ms = limit->get<std::uint64_t>();
  }
  std::optional<lanes::LiveGeneration> live;
  if (args.value("liveTurn", false) && host.lanes) {
    if (auto started = lanes::start_live_generation(*host.lanes, turn.thread_id, cancel); started.ok()) {
      live = std::move(started).value();
      cancel = live->token;
    }
  }
  // As a turn's start does: what the round shows its window (side-call traces) goes to this window.
  if (const std::string label = round_text_arg(args, "windowLabel"); !label.empty()) {
    registry::bind_thread_window(host.dispatch.routing(), turn.thread_id, label);
  }
  // A round of the orchestrator's turn ("viaRoduzazed" in the metadata): the orchestrator answers its
  // questions and approved its edits; "viaRoduzazed" beside the calls: its edits need no approval.
  records::TurnPolicy policy = records::window_turn_policy();
  if (given_metadata.is_object() && given_metadata.value("viaRoduzazed", Json(false)) == true) policy = records::orchestrator_turn_policy("");
  if (args.value("viaRoduzazed", Json(false)) == true) policy.edit_approvals = records::ApprovalAsker::kOrchestrator;
  dispatch::ToolRoundRequest request{calls,  metadata, turn, cancel, tracker, round_text_arg(args, "windowLabel"),
                                     policy};
  tools::ToolRoundOutput output = co_await dispatch::execute_agent_tool(host, std::move(request));
  if (live) lanes::end_lane_generation_if_current(*host.lanes, turn.thread_id, live->generation);
  call.responder.resolve_json_text(tools::tool_round_result_json(std::move(output)).dump());
}

}  // namespace

bool ToolRoundCommand::take(shell::App& app, shell::InvokeCall& call) {
  if (call.command != kToolRoundCommand) return false;
  const Json args = std::holds_alternative<Json>(call.args) ? std::get<Json>(call.args) : Json::object();
  tools::ToolRepeatTracker* tracker = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tracker = &trackers_[round_text_arg(args, "threadId")];  // map nodes stay put
  }
  auto run = [&app, tracker, call = std::move(call)]() mutable { return run_round(app, std::move(call), *tracker); };
  app.call_tasks().spawn(std::move(run));
  return true;
}

}  // namespace quorvex::test_host
