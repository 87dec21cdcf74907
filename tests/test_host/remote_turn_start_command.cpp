#include "remote_turn_start_command.h"

#include <utility>

#include "agent/start/turn_starter.h"
#include "commands/core/host_turn_services_of.h"
#include "commands/core/service_context.h"
#include "records/host_turn_records.h"
#include "records/record_json.h"
#include "records/turn_policy.h"
#include "support/result.h"
#include "registry/host_turn_dispatch.h"

namespace quorvex::test_host {

namespace {

runtime::Task<void> start_remote_turn(shell::App& app, shell::InvokeCall call) {
  const Json args = std::holds_alternative<Json>(call.args) ? std::get<Json>(call.args) : Json::object();
  auto request = records::read_host_chat_turn_start_request(args.value("request", Json::object()));
  if (!request.ok()) {
    call.responder.reject_message(request.error());
    co_return;
  }
  auto& state = app.state();
  const start::TurnStartServices checks{commands::lane_host(app), state.get<turn::HostTurnDispatch>(),
                                        state.try_get<turn::HostProviderSeat>().get(), std::nullopt, {}};
  // A caller from outside the window: not the window's own origin.
  records::TurnPolicy policy = start::policy_of_request(records::TurnOrigin::kGateway, request->mode);
  Result<start::StartedTurnAnswer> answer =
      co_await commands::turn_starter(app).start(app.runtime(), checks, call.window_label, std::move(request).value(),
                                                 std::move(policy), commands::turn_services(app));
  if (!answer.ok()) {
    call.responder.reject_message(answer.error());
    co_return;
  }
  call.responder.resolve_json_text(records::write_json_text(*answer).value());
}

}  // namespace

bool take_remote_chat_turn_start(shell::App& app, shell::InvokeCall& call) {
  if (call.command != kRemoteChatTurnStartCommand) return false;
  auto run = [&app, call = std::move(call)]() mutable { return start_remote_turn(app, std::move(call)); };
  app.call_tasks().spawn(std::move(run));
  return true;
}

}  // namespace quorvex::test_host
