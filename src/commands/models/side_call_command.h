#pragma once
// vantor_llm_side_call: a model call the window's page makes beside the turns (the Roduzazed desk's
// brief review), made by the core as the turns' calls are, so that an endpoint never needs to allow
// calls from the page's own origin. The reply is streamed and gathered; the answer is the whole of it.

#include "records/host_turn_records.h"
#include "runtime/runtime.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

// Answers {"content", "reasoning", "model", "finishReason", "usage"} (llm_usage_json's camelCase
// counts), or the provider's failure text with its class ("vantor.provider_connect:" and the like).
runtime::Task<void> llm_side_call(shell::InvokeCall call, records::LlmSideCallRequest request);

}  // namespace quorvex::commands
