#pragma once
// The workspace brain commands of Remote Control: reading and saving the chat threads, their feed,
// the tab map and the workspace record in the brain store of the folder a command names, and
// emptying the target window's brain cache.

#include <string_view>

#include "gateway/broker_command.h"
#include "gateway/remote/remote_request.h"
#include "runtime/runtime.h"

namespace quorvex::gateway::remote {

runtime::Task<GatewayCommandResult> brain_reset_cache_command(const RemoteRequest& request);
runtime::Task<GatewayCommandResult> brain_get_thread_command(const RemoteRequest& request,
                                                             const ChatThreadRequest& asked);
runtime::Task<GatewayCommandResult> brain_load_feed_command(const RemoteRequest& request,
                                                            const ChatThreadRequest& asked);
runtime::Task<GatewayCommandResult> brain_load_state_command(const RemoteRequest& request);
runtime::Task<GatewayCommandResult> brain_save_state_command(const RemoteRequest& request,
                                                             const BrainStateSaveRequest& asked);
runtime::Task<GatewayCommandResult> brain_upsert_thread_command(const RemoteRequest& request);

// Keeps a message sent from outside the window at the end of the chat's kept queue, in the brain
// store of the folder `payload` names (blocking: run it off the runtime's workers). false when the
// store has no such chat.
Result<bool> keep_queued_message(shell::App& app, const RemoteCommandContext& context, std::string_view thread_id, const Json& entry);

}  // namespace quorvex::gateway::remote
