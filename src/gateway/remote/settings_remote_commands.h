#pragma once
// llm_settings_get: the model settings the target window lent to Remote Control, with every
// credential in them masked. A key never leaves the desktop.

#include "gateway/broker_command.h"
#include "gateway/remote/remote_request.h"
#include "support/json.h"

namespace quorvex::gateway::remote {

// The settings with every credential masked: the value of each member whose name holds "apikey",
// "token", "secret" or "password" (letters in any case; "_" and "-" ignored) becomes
// kCredentialMask when it is a non-empty text, and the user information of any URL text (one with "://") is masked.
// An empty key stays empty, so the phone can tell that none is set.
Json masked_llm_settings(const Json& settings);

GatewayCommandResult llm_settings_get_command(const RemoteRequest& request);

}  // namespace quorvex::gateway::remote
