#pragma once
// The dispatcher of a turn's tool calls: all the calls of one model reply, one after the other in
// the model's order, each checked (stopped turn, repeated call, known tool, folder binding) and
// run through the arm of its kind. Every call ends as one tool result for the model and one
// receipt for the window; the dispatcher itself never fails. Consecutive file mutations and
// consecutive workspace queries go to their arms as one batch.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_set>
#include <string>
#include <string_view>

#include "agent/chat_terminal/runs/terminal_runner.h"
#include "agent/core/agent_tool_host.h"
#include "agent/core/host_turn_request.h"
#include "agent/core/round/refusal_texts.h"
#include "agent/core/round/tool_repeat_tracker.h"
#include "agent/core/round/tool_round_output.h"
#include "agent/core/tool_call.h"
#include "agent/core/tool_turn_context.h"
#include "records/turn_policy.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/json.h"

namespace quorvex::dispatch {

// One round's calls and what the turn lends the round.
struct ToolRoundRequest {
  std::span<const tools::ToolCall> calls;
  const tools::TurnRequestMetadata& request_metadata;  // the turn's description for the window (the ask tool's payload)
  const tools::ToolTurnContext& turn;
  runtime::CancellationToken cancel;  // the turn's token
  tools::ToolRepeatTracker& tracker;  // the turn's, lent for the round
  std::string window_label;           // may be empty
  records::TurnPolicy policy;         // the turn's: who approves its edits and answers its questions
  // The tool names the request offered; when given, a call to another known tool is refused unrun.
  const std::unordered_set<std::string>* offered = nullptr;
  // The turn's keep before a call waits on the user: `cards` hold a card for every call of the round, in call
  // order, as an app killed during the wait leaves them (tools::ToolRound); none keeps nothing.
  std::function<runtime::Task<void>(std::vector<tools::ToolReceipt> cards)> keep_before_wait;
};

runtime::Task<tools::ToolRoundOutput> execute_agent_tool(tools::AgentToolHost& host, ToolRoundRequest request);

// The window's terminal target for the chat: none when the label or the thread id is blank or the
// app keeps no terminal hosts. Makes the window's host when it has none.
std::optional<tools::TerminalTarget> terminal_target_for_window(const tools::AgentToolHost& host,
                                                                std::string_view window_label,
                                                                std::string_view thread_id);

// The round's side-call context: the turn's side-call settings, a child of its token, the ledger
// and a sink that shows each trace to the turn's window.
tools::SideCallContext build_side_call_context(const tools::AgentToolHost& host, const tools::ToolTurnContext& turn,
                                               const runtime::CancellationToken& cancel,
                                               std::shared_ptr<tools::SideCallLedger> ledger);

}  // namespace quorvex::dispatch
