#pragma once
// The workspace brain commands of Remote Control: reading and saving the chat threads, their feed,
// the tab map and the workspace record in the brain store of the folder a command names, and
// emptying the target window's brain cache.

#include "gateway/broker_command.h"
#include "gateway/remote/remote_request.h"
#include "runtime/runtime.h"

namespace quorvex::gateway::remote {

runtime::Task<GatewayCommandResult> brain_reset_cache_command(const RemoteRequest& request);
runtime::Task<GatewayCommandResult> brain_get_thread_command(const RemoteRequest& request);
runtime::Task<GatewayCommandResult> brain_load_feed_command(const RemoteRequest& request);
runtime::Task<GatewayCommandResult> brain_load_state_command(const RemoteRequest& request);
runtime::Task<GatewayCommandResult> brain_save_state_command(const RemoteRequest& request);
runtime::Task<GatewayCommandResult> brain_upsert_thread_command(const RemoteRequest& request);

}  // namespace quorvex::gateway::remote
