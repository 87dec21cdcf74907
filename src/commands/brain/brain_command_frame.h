#pragma once
// The steps every brain command shares: taking the calling window and managed state as
// parameters and answering their failures (commands/call_state.h), running the store work as one job on the
// blocking pool, and announcing a change to every window.

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "commands/call_state.h"
#include "runtime/runtime.h"
#include "desk/desk_chats.h"
#include "shell/app.h"
#include "shell/invoke_call.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::commands {

using desk::kBrainNotifyEvent;

// Runs `work` (returning a Result or Status) once on the blocking pool and waits for it. A job
// that stops on an exception, or is cancelled, gives the exception's text as the error.
template <class F>
runtime::Task<std::invoke_result_t<F>> run_store_job(shell::InvokeCall& call, F work) {
  using Outcome = std::invoke_result_t<F>;
  std::string failure;
  try {
    co_return co_await call.app->runtime().run_blocking(std::move(work));
  } catch (const std::exception& error) {
    failure = error.what();
  }
  co_return Outcome(Err(std::move(failure)));
}

// Emits the event to every window; a failed emit changes nothing.
void emit_to_all(const shell::InvokeCall& call, const std::string& event, const Json& payload);

}  // namespace quorvex::commands
