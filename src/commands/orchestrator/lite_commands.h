#pragma once
// The Roduzazed Lite ("Takeover") commands: `vantor_roduzazed_lite_start` takes a chat over with a
// Lite job and answers its start record; `vantor_roduzazed_lite_interject` files the user's words
// into the running job (null); `vantor_roduzazed_lite_set_briefing` restates what the job is for
// (null). Each answers the error text on failure.

#include "records/command_request_records.h"
#include "runtime/runtime.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

runtime::Task<void> roduzazed_lite_start(shell::InvokeCall call, records::StartRoduzazedLiteRequest request);
runtime::Task<void> roduzazed_lite_interject(shell::InvokeCall call, records::InterjectRoduzazedLiteRequest request);
void roduzazed_lite_set_briefing(shell::InvokeCall& call, const records::SetRoduzazedLiteBriefingRequest& request);

}  // namespace quorvex::commands
