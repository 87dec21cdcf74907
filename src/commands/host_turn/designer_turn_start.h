#pragma once
// A window's chat message "@designer <brief>": checked as every turn start is, then started as a
// designer job on the chat instead of a chat turn.

#include "agent/start/turn_start_checks.h"
#include "records/host_turn_records.h"
#include "records/turn_policy.h"
#include "runtime/runtime.h"
#include "shell/invoke_call.h"
#include "commands/core/respond.h"
#include "support/result.h"

namespace quorvex::commands {

// The designer start's answer (status "started", turnReceipt.designerJobId) or its refusal, for the
// caller to answer the call with; `handed_on` is set once the designer took the message.
runtime::Task<Result<JsonText>> designer_turn_start(shell::InvokeCall& call, bool& handed_on,
                                                    start::TurnStartServices checks,
                                                    records::HostChatTurnStartRequest request,
                                                    records::TurnPolicy policy);

}  // namespace quorvex::commands
