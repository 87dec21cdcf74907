#include "remote_turn_start_command.h"

#include <utility>

#include "commands/service_context.h"
#include "records/host_turn_records.h"
#include "support/result.h"
#include "agent/turn/host_chat_turn_start.h"
#include "agent/turn/host_turn_dispatch.h"
#include "agent/turn/host_turn_launcher.h"

namespace quorvex::test_host {

namespace {

runtime::Task<void> start_remote_turn(shell::App& app, shell::InvokeCall call) {
  const Json args = std::holds_alternative<Json>(call.args) ? std::get<Json>(call.args) : Json::object();
  auto request = records::read_host_chat_turn_start_request(args.value("request", Json::object()));
  if (!request.ok()) {
    call.responder.reject_message(request.error());
    co_return;
  }
  auto prepare = [&app, label = call.window_label, request = std::move(request).value()] {
    auto& state = app.state();
    const turn::HostTurnStartServices services{commands::lane_host(app), state.get<turn::HostTurnDispatch>(),
                                               state.try_get<turn::HostProviderSeat>().get(), std::nullopt, {}};
    // The origin is left at its default: not the window's own.
    return turn::start_host_chat_turn(services, label, request);
  };
  Result<turn::HostChatTurnStart> start = co_await app.runtime().run_blocking(std::move(prepare));
  if (!start.ok()) {
    call.responder.reject_message(start.error());
    co_return;
  }
  const std::string answer = turn::started_turn_answer(*start).dump();
  app.state().get<turn::HostTurnLauncher>().launch(std::move(start).value());
  call.responder.resolve_json_text(answer);
}

}  // namespace

bool take_remote_chat_turn_start(shell::App& app, shell::InvokeCall& call) {
  if (call.command != kRemoteChatTurnStartCommand) return false;
  auto run = [&app, call = std::move(call)]() mutable { return start_remote_turn(app, std::move(call)); };
  app.call_tasks().spawn(std::move(run));
  return true;
}

}  // namespace quorvex::test_host
