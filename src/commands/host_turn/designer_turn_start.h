#pragma once
// A window's chat message "@designer <brief>": checked as every turn start is, then started as a
// designer job on the chat instead of a chat turn.

#include "agent/start/turn_start_checks.h"
#include "records/host_turn_records.h"
#include "records/turn_policy.h"
#include "runtime/runtime.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

// Answers the call with the designer start's answer (status "started", turnReceipt.designerJobId)
// or its refusal.
runtime::Task<void> designer_turn_start(shell::InvokeCall call, start::TurnStartServices checks,
                                        records::HostChatTurnStartRequest request, records::TurnPolicy policy);

}  // namespace quorvex::commands
