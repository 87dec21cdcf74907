#pragma once
// The host-turn commands of a window: seating the LLM settings and the house tools, declaring the
// window ready for host turns, answering a pending host-turn request, and starting and stopping a
// chat turn.

#include <optional>

#include "records/command_request_records.h"
#include "records/host_turn_records.h"
#include "records/stored/roduzazed_requests.h"
#include "runtime/runtime.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

// null; settings that are absent, do not normalise or cannot run empty the seat.
void host_provider_set(shell::InvokeCall& call, const std::optional<records::HostTurnLlmOverlay>& llm);
// null.
void house_tool_seating_set(shell::InvokeCall& call, const records::HouseToolSeatingSetRequest& request);
// null, or the settlement's error.
void host_turn_reply(shell::InvokeCall& call, const records::HostTurnReplyRequest& request);
void roduzazed_coding_reply(shell::InvokeCall& call,
                            const records::stored::RoduzazedCodingReplyRequest& request);
// null; the calling window is ready (with its root) or no longer ready.
void host_turn_ready(shell::InvokeCall& call, const records::HostTurnReadyRequest& request);
void roduzazed_coding_ready(shell::InvokeCall& call,
                            const records::stored::RoduzazedCodingReadyRequest& request);
// Whether a running turn was stopped; "threadId is required." for a blank thread.
void host_chat_turn_stop(shell::InvokeCall& call, const records::HostChatTurnStopRequest& request);
// Prepares the turn and hands it to the turn launcher: {ok, status "started", threadId, turnId,
// assistantText, turnReceipt}, or the preparation's error.
runtime::Task<void> host_chat_turn_start(shell::InvokeCall call, records::HostChatTurnStartRequest request);

}  // namespace quorvex::commands
