#pragma once
// The steps every brain command shares: taking the calling window and managed state as
// parameters (with the rejection texts of the call), running the store work as one job on the
// blocking pool, and announcing a change to every window.

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "runtime/runtime.h"
#include "shell/app.h"
#include "shell/invoke_call.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::commands {

inline constexpr const char* kBrainNotifyEvent = "vantor://desktop-brain-notify";

// The call must come from an open window of the application.
Status take_calling_window(const shell::InvokeCall& call);

// "state not managed for key `<key>` of command `<command>`..."
std::string state_not_managed(std::string_view key, std::string_view command);

// A managed state object taken as a parameter: an unregistered type rejects the call.
template <class T>
Result<std::shared_ptr<T>> take_state(const shell::InvokeCall& call, std::string_view key) {
  std::shared_ptr<T> object = call.app == nullptr ? nullptr : call.app->state().try_get<T>();
  if (!object) return Err(state_not_managed(key, call.command));
  return object;
}

// Answers the call with the error of `taken`; true when it did.
template <class T>
bool reject_on_error(shell::InvokeCall& call, const Result<T>& taken) {
  if (taken.ok()) return false;
  call.responder.reject_message(taken.error());
  return true;
}
inline bool reject_on_error(shell::InvokeCall& call, const Status& taken) {
  if (taken.ok()) return false;
  call.responder.reject_message(taken.error());
  return true;
}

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
