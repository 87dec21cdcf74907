#pragma once
// vantor_openai_compatible_models: the models an OpenAI-compatible endpoint offers.

#include "commands/requests/file_requests.h"
#include "runtime/runtime.h"
#include "shell/invoke_call.h"

namespace quorvex::commands {

runtime::Task<void> openai_compatible_models(shell::InvokeCall call, ModelListArgs args);

}  // namespace quorvex::commands
