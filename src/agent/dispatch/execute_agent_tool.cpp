#include "agent/dispatch/execute_agent_tool.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "records/record_json.h"
#include "agent/dispatch/misnamed_tool_input.h"
#include "agent/dispatch/workspace_tool_runner.h"
#include "agent/tools/agent_tool_list.h"
#include "agent/core/round/tool_round.h"
#include "support/text.h"
#include "agent/core/agent_tool_registry.h"
#include "agent/core/round/tool_receipts.h"
#include "agent/core/round/unrun_tool_calls.h"
#include "agent/core/round/wait_cards.h"
#include "agent/core/tool_wire_text.h"
#include "agent/core/host_turn_events.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::dispatch {

using tools::ToolCall;
using tools::ToolKind;
using tools::ToolRoundOutput;

namespace {

// A repeat is answered instead of run once the same call ran three times in a row.
constexpr std::uint32_t kRepeatsBeforeRedirect = 3;

// The registry row the call names (its trimmed name, canonicalised where possible), or null.
const tools::AgentToolSpec* row_of(const ToolCall& call) {
  return tools::find_tool_spec(tools::wire_tool_name_or_raw(call.name));
}

bool kind_is(const ToolCall& call, ToolKind kind) {
  const tools::AgentToolSpec* row = row_of(call);
  return row != nullptr && row->kind == kind;
}

bool answers_as_repeat(const tools::ToolRepeatTracker& tracker, const ToolCall& call) {
  return tracker.last_signature && tracker.repeat_count >= kRepeatsBeforeRedirect &&
         *tracker.last_signature == tools::compute_tool_call_signature(call);
}

// Who approves the round's edits of files: the orchestrator when it answers the turn's questions (it
// approved the work when it handed it out), else whom the policy names.
records::ApprovalAsker edit_approver(const records::TurnPolicy& policy) {
  return policy.questions == records::ApprovalAsker::kOrchestrator ? records::ApprovalAsker::kOrchestrator
                                                                   : policy.edit_approvals;
}

void stop_remaining(std::span<const ToolCall> calls, std::size_t from, ToolRoundOutput& output) {
  for (std::size_t i = from; i < calls.size(); ++i) {
    output.results.push_back(tools::build_stopped_tool_result(calls[i], tools::kStoppedByUser));
    output.receipts.push_back(tools::build_tool_stopped_receipt(calls[i], tools::kStoppedByUser));
  }
}

// Every call's card while a call of the arm that runs the calls from `from` waits on the user: those the round
// has settled, the arm's (up to the waiting one), and each call after them as one that never ran.
std::vector<tools::ToolReceipt> round_cards_at_wait(std::span<const ToolCall> calls, std::size_t from,
                                                    const ToolRoundOutput& output,
                                                    std::vector<tools::ToolReceipt> arm_cards) {
  std::vector<tools::ToolReceipt> cards = output.receipts;
  std::set<std::string> carded;
  for (tools::ToolReceipt& card : arm_cards) {
    carded.insert(card.id);
    cards.push_back(std::move(card));
  }
  for (std::size_t i = from; i < calls.size(); ++i) {
    if (!carded.contains(calls[i].id)) cards.push_back(tools::build_tool_error_receipt(calls[i], tools::kCallNotRunAtQuit));
  }
  return cards;
}

// The run of calls from `from` whose kind is `kind` (the first is known to be).
std::size_t run_of_kind(std::span<const ToolCall> calls, std::size_t from, ToolKind kind) {
  std::size_t end = from + 1;
  while (end < calls.size() && kind_is(calls[end], kind)) ++end;
  return end;
}

// The query batch: following calls of the family join while a copy of the tracker would still run them.
std::size_t query_batch_end(std::span<const ToolCall> calls, std::size_t from,
                            const tools::ToolRepeatTracker& tracker) {
  std::size_t end = from + 1;
  const ToolKind kind = tools::tool_kind_of_name(calls[from].name);
  // A lone call (or one the next call does not join by kind) is its own batch: no copy to note it in.
  if (end >= calls.size() || !kind_is(calls[end], kind)) return end;
  tools::ToolRepeatTracker copy = tracker;
  tools::note_tool_call_repeat(copy, calls[from]);
  while (end < calls.size() && kind_is(calls[end], kind) && !answers_as_repeat(copy, calls[end])) {
    tools::note_tool_call_repeat(copy, calls[end]);
    ++end;
  }
  return end;
}

// The error of a call that names its input wrongly (misnamed_tool_input.h), or none.
std::optional<std::string> misnamed_input_of(const ToolCall& call) {
  const tools::AgentToolSpec* row = row_of(call);
  if (row == nullptr) return std::nullopt;
  const tools::ToolDeclaration* tool = tools::find_tool_declaration(row->name);
  return tool == nullptr ? std::nullopt : misnamed_tool_input(*tool, call.arguments);
}

// A batch of the family ends before a call that names its input wrongly: that one is answered on its own.
std::size_t before_misnamed(std::span<const ToolCall> calls, std::size_t from, std::size_t end) {
  for (std::size_t i = from + 1; i < end; ++i) {
    if (misnamed_input_of(calls[i])) return i;
  }
  return end;
}

// An arm that fails instead of answering: the calls it answered in full keep their answers, the
// others get its failure.
runtime::Task<void> run_arm(tools::ToolRound& round, const tools::ToolFamily& family,
                            std::span<const ToolCall> handled, ToolRoundOutput& output) {
  const std::size_t results_before = output.results.size();
  const std::size_t receipts_before = output.receipts.size();
  std::optional<std::string> failure;
  try {
    co_await family.arm(round, handled, output);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!failure) co_return;
  const std::size_t answered = std::min({output.results.size() - results_before,
                                         output.receipts.size() - receipts_before, handled.size()});
  output.results.resize(results_before + answered);
  output.receipts.resize(receipts_before + answered);
  for (std::size_t i = answered; i < handled.size(); ++i) {
    tools::push_tool_error_receipt(output, handled[i], tools::build_rejected_tool_result(handled[i], *failure),
                                   *failure);
  }
}

}  // namespace

std::optional<tools::TerminalTarget> terminal_target_for_window(const tools::AgentToolHost& host,
                                                                std::string_view window_label,
                                                                std::string_view thread_id) {
  const std::string label = trimmed(window_label);
  const std::string chat = trimmed(thread_id);
  if (label.empty() || chat.empty() || !host.terminals) return std::nullopt;
  tools::TerminalTarget target;
  if (host.windows && host.windows->has_window(label)) target.window_label = label;
  target.chat_id = chat;
  target.host = host.terminals->host_for(label);
  target.events = host.events;
  if (!target.host) return std::nullopt;
  if (host.lanes) {
    if (auto binding = workspace::require_chat_binding(*host.lanes, chat); binding.ok()) {
      target.confinement = tools::ChatConfinementSource{std::move(binding).value(), host.paths, host.policies};
    }
  }
  return target;
}

tools::SideCallContext build_side_call_context(const tools::AgentToolHost& host, const tools::ToolTurnContext& turn,
                                               const runtime::CancellationToken& cancel,
                                               std::shared_ptr<tools::SideCallLedger> ledger) {
  tools::SideCallContext side;
  side.api_key = turn.api_key;
  side.model = turn.side_call_model;
  side.endpoint = turn.endpoint;
  side.thread_id = turn.thread_id;
  side.turn_id = turn.turn_id;
  side.cancel = cancel.child();
  side.ledger = std::move(ledger);
  side.provider = host.provider;
  if (side.live() && host.events && host.windows) {
    side.trace_sink = [events = host.events, windows = host.windows, dispatch = host.dispatch,
                       thread_id = turn.thread_id, turn_id = turn.turn_id](const llm::SideCallTrace& trace) {
      const tools::HostTurnWindows to{*events, *windows, dispatch};
      tools::emit_host_turn_feed(to,
                                 records::to_json_value(tools::side_call_feed_record(thread_id, turn_id, trace)));
    };
  }
  return side;
}

runtime::Task<ToolRoundOutput> execute_agent_tool(tools::AgentToolHost& host, ToolRoundRequest request) {
  ToolRoundOutput output;
  const std::span<const ToolCall> calls = request.calls;
  if (calls.empty()) co_return output;
  if (!host.lanes) {
    co_return tools::reject_all_tool_calls(calls, tools::kChatLaneHostNotRegistered);
  }

  std::optional<lanes::ChatBinding> binding;
  if (auto found = workspace::require_chat_binding(*host.lanes, request.turn.thread_id); found.ok()) {
    binding = std::move(found).value();
  }
  auto ledger = std::make_shared<tools::SideCallLedger>();
  tools::ToolRound round{host,
                  request.turn,
                  request.cancel,
                  request.request_metadata,
                  edit_approver(request.policy),
                  request.policy.questions,
                  request.window_label,
                  std::move(binding),
                  terminal_target_for_window(host, request.window_label, request.turn.thread_id),
                  build_side_call_context(host, request.turn, request.cancel, ledger)};
  round.workspace_tools = workspace_tools_of(round);
  std::size_t position = 0;
  if (request.keep_before_wait) {
    round.keep_before_wait = [keep = std::move(request.keep_before_wait), calls, &position,
                              &output](std::vector<tools::ToolReceipt> arm_cards) {
      return keep(round_cards_at_wait(calls, position, output, std::move(arm_cards)));
    };
  }

  while (position < calls.size()) {
    const ToolCall& call = calls[position];
    if (request.cancel.is_cancelled()) {
      stop_remaining(calls, position, output);
      co_return output;  // the round's side calls are dropped with it
    }
    if (answers_as_repeat(request.tracker, call)) {
      tools::answer_repeated_tool_call(
          call, tools::RepeatedCallState{request.tracker.last_command, request.tracker.repeat_count}, output);
      ++position;
      continue;
    }
    const tools::AgentToolSpec* row = row_of(call);
    if (row == nullptr) {
      const std::string message = tools::kUnknownDesktopTool + call.name;
      tools::push_tool_error_receipt(output, call, tools::build_rejected_tool_result(call, message), message);
      tools::mark_policy_refusal(output.receipts.back());  // its card stays, with the reason
      ++position;
      continue;
    }
    const ToolKind kind = row->kind;
    const tools::ToolFamily* family = tools::find_tool_family(kind);
    if (request.offered != nullptr && !request.offered->contains(std::string(tools::offering_tool_name(row->name)))) {
      std::string message = tools::kToolNotOffered + call.name + ".";
      if (family != nullptr && !family->opener.empty() && request.offered->contains(std::string(family->opener))) {
        message += family->not_opened_yet;
      }
      tools::push_tool_error_receipt(output, call, tools::build_rejected_tool_result(call, message), message);
      tools::mark_policy_refusal(output.receipts.back());  // its card stays, with the reason
      ++position;
      continue;
    }
    if (family == nullptr || family->arm == nullptr) {
      ++position;
      continue;
    }
    if (family->needs_folder && !round.binding) {
      // A refused query batch takes the calls of its family right behind it with it.
      const std::size_t end = family->batching == tools::ToolBatching::kQueryBatch
                                  ? run_of_kind(calls, position, kind)
                                  : position + 1;
      for (std::size_t i = position; i < end; ++i) {
        tools::reject_tool_call_without_folder(calls[i], request.turn.thread_id, output);
      }
      position = end;
      continue;
    }
    // Run as it came, it would read nothing of what it was asked and answer as if asked for nothing.
    if (std::optional<std::string> misnamed = misnamed_input_of(call)) {
      tools::push_tool_error_receipt(output, call, tools::build_rejected_tool_result(call, *misnamed), *misnamed);
      ++position;
      continue;
    }
    std::size_t end = position + 1;
    if (family->batching == tools::ToolBatching::kRunOfFamily) end = run_of_kind(calls, position, kind);
    if (family->batching == tools::ToolBatching::kQueryBatch) end = query_batch_end(calls, position, request.tracker);
    end = before_misnamed(calls, position, end);
    const std::span<const ToolCall> handled = calls.subspan(position, end - position);
    co_await run_arm(round, *family, handled, output);
    for (const ToolCall& done : handled) tools::note_tool_call_repeat(request.tracker, done);
    position = end;
  }

  for (llm::SideCallTrace& trace : ledger->take_traces()) output.side_traces.push_back(std::move(trace));
  llm::add_llm_usage(output.side_usage, ledger->usage());
  co_return output;
}

}  // namespace quorvex::dispatch
