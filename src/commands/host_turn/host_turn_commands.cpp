#include "commands/host_turn/host_turn_commands.h"

#include <string>
#include <utility>

#include "agent/start/turn_starter.h"
#include "analytics/message_sent_event.h"
#include "analytics/referral_report.h"
#include "commands/core/call_state.h"
#include "commands/host_turn/designer_turn_start.h"
#include "commands/host_turn/queued_send_start.h"
#include "commands/core/host_turn_services_of.h"
#include "commands/core/respond.h"
#include "commands/core/service_context.h"
#include "ports/windows.h"
#include "records/record_json.h"
#include "agent/core/house_tool_seating_host.h"
#include "agent/turn/host_llm_settings.h"
#include "agent/turn/host_provider_seat.h"
#include "registry/host_turn_dispatch.h"
#include "agent/core/host_turn_events.h"

namespace quorvex::commands {
namespace {

tools::HostTurnWindows host_turn_windows(shell::App& app) {
  auto& state = app.state();
  return tools::HostTurnWindows{state.get<ports::EventSink>(), state.get<ports::WindowDirectory>(),
                               state.get<turn::HostTurnDispatch>()};
}

// The reports a window's turn start makes to the maker's services, each when configured.
start::TurnOutsideReports outside_reports(shell::App& app) {
  start::TurnOutsideReports reports;
  runtime::Runtime& runtime = app.runtime();
  if (auto sent = app.state().try_get<analytics::MessageSentReporter>(); sent && sent->enabled()) {
    reports.message_sent = [sent, &runtime](bool had_provider_key) { sent->report(runtime, had_provider_key); };
  }
  if (auto referral = app.state().try_get<analytics::ReferralReporter>(); referral && referral->enabled()) {
    reports.qualify_referral = [referral, &runtime](const std::string& id_token) {
      referral->report(runtime, id_token);
    };
  }
  return reports;
}

void settle_reply(shell::InvokeCall& call, const std::string& request_id, const Json& payload) {
  respond_command_result(call, start::TurnStarter::reply(host_turn_windows(*call.app), request_id, payload));
}

void mark_ready(shell::InvokeCall& call, bool ready, const std::string& workspace_root) {
  start::mark_window_ready(call.app->state().get<turn::HostTurnDispatch>(), call.window_label, ready,
                           workspace_root);
}

// A page that says it is ready may be a reloaded one: it is sent the turns still running in its window,
// and only then answered, so that whatever a turn asks it after the answer reaches it once. From a
// task, so that what it is sent follows, in order, what the turns sent before.
void replay_running_turns_then_answer(shell::InvokeCall& call) {
  shell::App& app = *call.app;
  const bool spawned = app.call_tasks().spawn(
      [&app, label = call.window_label, responder = call.responder]() mutable -> runtime::Task<void> {
        tools::replay_live_turns_to_window(host_turn_windows(app), label);
        respond_command_result(responder, Status());
        co_return;
      });
  if (!spawned) respond_command_result(call, Status());  // shutting down: nothing is left to replay to
}

}  // namespace

void host_provider_set(shell::InvokeCall& call, const std::optional<records::HostTurnLlmOverlay>& llm) {
  turn::set_host_provider_seat(call.app->state().get<turn::HostProviderSeat>(), llm);
  respond_command_result(call, Status());
}

void house_tool_seating_set(shell::InvokeCall& call, const records::HouseToolSeatingSetRequest& request) {
  turn::set_house_tool_seating(call.app->state().get<tools::HouseToolSeatingHost>(), request);
  respond_command_result(call, Status());
}

void host_turn_reply(shell::InvokeCall& call, const records::HostTurnReplyRequest& request) {
  settle_reply(call, request.request_id, request.payload);
}

void roduzazed_coding_reply(shell::InvokeCall& call,
                            const records::stored::RoduzazedCodingReplyRequest& request) {
  settle_reply(call, request.request_id, request.payload);
}

void host_turn_ready(shell::InvokeCall& call, const records::HostTurnReadyRequest& request) {
  mark_ready(call, request.ready, request.workspace_root);
  if (request.ready) {
    replay_running_turns_then_answer(call);
  } else {
    respond_command_result(call, Status());
  }
}

void roduzazed_coding_ready(shell::InvokeCall& call,
                            const records::stored::RoduzazedCodingReadyRequest& request) {
  mark_ready(call, request.ready, request.workspace_root);
  respond_command_result(call, Status());
}

void host_chat_turn_stop(shell::InvokeCall& call, const records::HostChatTurnStopRequest& request) {
  respond_command_result(
      call, start::TurnStarter::stop(lane_host(*call.app), host_turn_windows(*call.app), request));
}

runtime::Task<void> host_chat_turn_start(shell::InvokeCall call, records::HostChatTurnStartRequest request) {
  shell::App& app = *call.app;
  auto& state = app.state();
  const start::TurnStartServices checks{lane_host(app), state.get<turn::HostTurnDispatch>(),
                                        state.try_get<turn::HostProviderSeat>().get(), std::nullopt,
                                        outside_reports(app)};
  // The window's own command path: its settings (and their MCP servers) are the user's own.
  records::TurnPolicy policy = start::policy_of_request(records::TurnOrigin::kWindow, request.mode);
  // A chat without a folder that names one keeps its history there from this start on: its queue too.
  const bool binds_chat = co_await move_queue_to_turn_store(app, request.thread_id, request.workspace_root);
  // A message sent off the chat's kept queue is taken there once; its turn saves it and drops its entry.
  const std::optional<QueuedSendOfStart> queued = queued_send_of(request);
  if (queued) {
    if (Status taken = co_await take_queued_send(app, *queued); !taken.ok()) {
      call.responder.reject_message(taken.error());
      co_return;
    }
  }
  if (start::designer_brief(request.text)) {
    bool handed_on = false;
    Result<JsonText> designer = co_await designer_turn_start(call, handed_on, checks, std::move(request), std::move(policy));
    if (queued && handed_on) co_await let_queued_send_go(app, *queued);
    if (queued && !handed_on) co_await give_back_queued_send(app, *queued);
    respond_command_result(call, std::move(designer));
    co_return;
  }
  const std::string chat_id = request.thread_id;
  const std::optional<std::string> root = request.workspace_root;
  Result<start::StartedTurnAnswer> answer = co_await turn_starter(app).start(
      app.runtime(), checks, call.window_label, std::move(request), std::move(policy), turn_services(app));
  if (!answer.ok()) {
    // Refused: the message waits in the chat's kept queue again, for the page to send when it may.
    if (queued) co_await give_back_queued_send(app, *queued);
    call.responder.reject_message(answer.error());
    co_return;
  }
  // The turn has bound the chat: a queue write that reached the unbound store before that follows it.
  if (binds_chat) co_await move_queue_to_turn_store(app, chat_id, root, true);
  Result<std::string> text = records::write_json_text(*answer);  // the keys in field order
  if (!text.ok()) {
    call.responder.reject_message(text.error());
    co_return;
  }
  respond_command_result(call, Result<JsonText>(JsonText{std::move(text).value()}));
}

}  // namespace quorvex::commands
