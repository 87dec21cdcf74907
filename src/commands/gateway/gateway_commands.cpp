#include "commands/gateway/gateway_commands.h"

#include <utility>

#include "commands/core/call_state.h"
#include "commands/core/respond.h"
#include "ports/gateway_control.h"
#include "records/record_json.h"
#include "records/session_credentials.h"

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
  // What the window lent, which was kept as its record wrote it.
  const std::optional<Json> lent = (*gateway)->window_session_credentials(window_label);
  if (!lent) {
    respond_command_result(call, Result<JsonText>(JsonText{"null"}));
    return;
  }
  auto credentials = records::read_from_value<records::SessionCredentials>(*lent);
  if (reject_on_error(call, credentials)) return;
  respond_command_result(call, Result<Json>(records::to_json_value(*credentials)));
}

void gateway_set_session_credentials(shell::InvokeCall& call, const SessionCredentialsArgs& args) {
  auto gateway = take_state<ports::GatewayControl>(call, kKey);
  if (reject_on_error(call, gateway)) return;
  std::optional<Json> lent;
  if (args.credentials) lent = records::to_json_value(*args.credentials);
  (*gateway)->set_session_credentials(args.window_label, std::move(lent));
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
