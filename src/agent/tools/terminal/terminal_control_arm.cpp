#include "agent/tools/terminal/terminal_control_arm.h"

#include <exception>
#include <optional>
#include <type_traits>
#include <string>
#include <utility>
#include <vector>

#include "agent/chat_terminal/runs/terminal_event.h"
#include "agent/chat_terminal/runs/terminal_runner.h"
#include "agent/chat_terminal/sessions/terminal_board.h"
#include "agent/core/agent_tool_registry.h"
#include "agent/core/arguments/tool_input.h"
#include "agent/core/round/arm_receipts.h"
#include "agent/core/round/tool_receipts.h"
#include "agent/core/tool_result.h"
#include "agent/tools/terminal/terminal_control_result.h"
#include "agent/tools/terminal/terminal_input.h"
#include "agent/tools/terminal/terminal_results.h"
#include "records/record_json.h"
#include "support/text.h"
#include "terminal/output_clipping.h"

namespace quorvex::tools {

namespace {

using tools::TerminalEvent;
using tools::ToolCall;

constexpr const char* kTerminalControlWireKind = "terminal_control";

bool is_stop(const ToolCall& call) { return tools::wire_tool_name_or_raw(call.name) == "terminal_stop"; }

// The id of the live session of the chat the call names, by the slots of the board the model read, or the
// resolver's refusal.
Result<std::string> pick_session(const tools::TerminalTarget& target, const std::string& requested,
                                 const std::vector<terminal::TerminalSessionSummary>& board) {
  auto sessions = tools::agent_terminal_sessions(*target.host, target.chat_id);
  auto chosen = tools::resolve_terminal_session_slot(sessions, requested, board);
  if (!chosen.ok()) return Err(chosen.error());
  return chosen->session_id;
}

Result<TerminalEvent> stop_session(const tools::TerminalTarget& target, const std::string& session_id) {
  auto stopped = target.host->stop_session(session_id, std::string_view(target.chat_id));
  if (!stopped.ok()) return Err(stopped.error());
  return std::move(stopped).value().event;
}

// Runs the host's blocking work on the blocking pool; a job that ended abnormally is a failure.
template <class Job>
runtime::Task<std::invoke_result_t<Job>> on_blocking_pool(runtime::Runtime& runtime, Job job) {
  try {
    co_return co_await runtime.run_blocking(std::move(job));
  } catch (const std::exception& error) {
    co_return Err(tools::failure_text(error));
  }
}

void push_event(const ToolCall& call, bool stop, const TerminalEvent& event, tools::ToolRoundOutput& output) {
  TerminalControlResult record{stop ? "stop" : "send", event.session_id, event.status, event.command, {}};
  if (!stop) {
    std::string receipt_text = terminal::render_terminal_result_text(event, event.command);
    if (!trim_white_space(receipt_text).empty()) record.receipt_text = std::move(receipt_text);
  }
  tools::ToolResult result = tools::tool_result_head(call, kTerminalControlWireKind);
  put_terminal_control_result(result, record);
  output.results.push_back(std::move(result));
  output.receipts.push_back(tools::build_outcome_receipt(call, "done", tools::tool_receipt_label(call),
                                                         stop ? "stopped" : "sent",
                                                         records::to_json_value(terminal_control_observation(call.name, record)),
                                                         kTerminalControlWireKind));
}

}  // namespace

runtime::Task<void> execute_terminal_control(tools::ToolRound& round, const ToolCall& call,
                                             tools::ToolRoundOutput& output) {
  const bool stop = is_stop(call);
  auto fail = [&](const std::string& message) {
    tools::push_tool_error_receipt(
        output, call, tools::build_terminal_control_failure_result(call, stop ? "stop" : "send", message),
        message);
  };
  if (!round.terminal || !round.terminal->host) {
    fail(std::string(tools::kNoTerminalCoreForWindow));
    co_return;
  }
  const tools::TerminalTarget target = *round.terminal;
  runtime::Runtime& runtime = round.host.runtime;

  // A stop reads only the session; a send also its input.
  TerminalSendInput input;
  if (stop) {
    input.session_id = named_session(read_tool_input_or_empty<TerminalStopInput>(call.arguments));
  } else {
    input = read_tool_input_or_empty<TerminalSendInput>(call.arguments);
    input.session_id = named_session(input);
  }
  auto pick = [target, requested = input.session_id, &board = round.turn.terminal_board] {
    return pick_session(target, requested, board);
  };
  Result<std::string> session = co_await on_blocking_pool(runtime, std::move(pick));
  if (!session.ok()) {
    fail(session.error());
    co_return;
  }

  std::optional<Result<TerminalEvent>> event;
  if (stop) {
    auto job = [target, id = session.value()] { return stop_session(target, id); };
    event = co_await on_blocking_pool(runtime, std::move(job));
  } else {
    // Named first: GCC 12 destroys a temporary made inside a co_await expression twice.
    std::string text = std::move(input.input);
    try {
      event = co_await tools::send_terminal_input_and_wait(runtime, target, session.value(), std::move(text));
    } catch (const std::exception& error) {
      event = Err(tools::failure_text(error));
    }
  }
  if (!event->ok()) {
    fail(event->error());
    co_return;
  }
  push_event(call, stop, event->value(), output);
}

}  // namespace quorvex::tools
