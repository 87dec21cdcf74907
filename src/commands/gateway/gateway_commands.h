#pragma once
// The window's Remote Control commands: thin doors over the gateway (ports/gateway_control.h).

#include <optional>
#include <string>

#include "commands/requests/system_requests.h"
#include "shell/invoke_call.h"
#include "support/json.h"

namespace quorvex::commands {

// gateway_get_state: {enabled, status, tunnelId, error}.
void gateway_get_state(shell::InvokeCall& call);
// gateway_set_enabled: the new state, or why enabling was refused.
void gateway_set_enabled(shell::InvokeCall& call, const GatewayEnabledArgs& args);
// gateway_send_presence: null once queued for the broker session.
void gateway_send_presence(shell::InvokeCall& call, const Json& payload);
// gateway_get_session_credentials: the window's own credentials, or null.
void gateway_get_session_credentials(shell::InvokeCall& call, const std::optional<std::string>& window_label);
// gateway_set_session_credentials: null.
void gateway_set_session_credentials(shell::InvokeCall& call, const SessionCredentialsArgs& args);
// gateway_list_projects: the desk and side chats with a folder.
void gateway_list_projects(shell::InvokeCall& call);

}  // namespace quorvex::commands
