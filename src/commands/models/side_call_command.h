#pragma once
// vantor_llm_side_call: a model call the window's page makes beside the turns (the Roduzazed desk's
// brief review), made by the core as the turns' calls are, so that an endpoint never needs to allow
// calls from the page's own origin. The reply is streamed and gathered; the answer is the whole of it.

#include <string>

#include "llm/llm_usage.h"
#include "records/description.h"
#include "records/host_turn_records.h"
#include "runtime/runtime.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

// What vantor_llm_side_call answers: the whole reply, written with its keys (and the usage's) in byte order.
struct SideCallAnswer {
  std::string content;
  std::string reasoning;
  std::string model;
  std::string finish_reason;
  llm::LlmUsage usage;  // the camelCase counts
};
const records::RecordDescription<SideCallAnswer>& describe(records::Tag<SideCallAnswer>);

// Answers the SideCallAnswer of the reply, or the provider's failure text with its class
// ("vantor.provider_connect:" and the like).
runtime::Task<void> llm_side_call(shell::InvokeCall call, records::LlmSideCallRequest request);

}  // namespace quorvex::commands
