#include "commands/gateway/gateway_commands.h"

#include "commands/core/call_state.h"
#include "commands/core/respond.h"
#include "ports/gateway_control.h"

namespace quorvex::commands {
namespace {

constexpr const char* kKey = "gateway";

OrderedJson state_json(const ports::GatewayStateView& state) { return OrderedJson(state); }

}  // namespace

void gateway_get_state(shell::InvokeCall& call) {
  auto gateway = take_state<ports::GatewayControl>(call, kKey);
  if (reject_on_error(call, gateway)) return;
  respond_command_result(call, Result<OrderedJson>(state_json((*gateway)->state_snapshot())));
}

void gateway_set_enabled(shell::InvokeCall& call, const GatewayEnabledArgs& args) {
  auto gateway = take_state<ports::GatewayControl>(call, kKey);
  if (reject_on_error(call, gateway)) return;
  auto state = (*gateway)->set_enabled(args.enabled, args.config);
  if (reject_on_error(call, state)) return;
  respond_command_result(call, Result<OrderedJson>(state_json(*state)));
}

void gateway_send_presence(shell::InvokeCall& call, const Json& payload) {
  auto gateway = take_state<ports::GatewayControl>(call, kKey);
  if (reject_on_error(call, gateway)) return;
  respond_command_result(call, (*gateway)->send_presence(payload));
}

void gateway_get_session_credentials(shell::InvokeCall& call, const std::optional<std::string>& window_label) {
  auto gateway = take_state<ports::GatewayControl>(call, kKey);
  if (reject_on_error(call, gateway)) return;
  respond_command_result(call, Result<std::optional<Json>>((*gateway)->window_session_credentials(window_label)));
}

void gateway_set_session_credentials(shell::InvokeCall& call, const SessionCredentialsArgs& args) {
  auto gateway = take_state<ports::GatewayControl>(call, kKey);
  if (reject_on_error(call, gateway)) return;
  (*gateway)->set_session_credentials(args.window_label, args.credentials);
  respond_command_result(call, Status());
}

void gateway_list_projects(shell::InvokeCall& call) {
  auto gateway = take_state<ports::GatewayControl>(call, kKey);
  if (reject_on_error(call, gateway)) return;
  OrderedJson projects = OrderedJson::array();
  for (const ports::GatewayProject& project : (*gateway)->list_projects()) projects.push_back(OrderedJson(project));
  respond_command_result(call, Result<OrderedJson>(std::move(projects)));
}

}  // namespace quorvex::commands
