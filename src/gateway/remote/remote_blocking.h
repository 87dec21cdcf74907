#pragma once
// Runs the body of a remote command on the runtime's blocking pool and answers its outcome (the
// body may use the request: the command waits for it to return even when cancelled meanwhile); a
// body that stops on an exception answers an error with the exception's text, so a command never
// fails as a call.

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

#include "gateway/broker_command.h"
#include "runtime/runtime.h"
#include "shell/app.h"
#include "support/result.h"

namespace quorvex::gateway::remote {

// `work()` gives the command's GatewayCommandResult.
template <class F>
runtime::Task<GatewayCommandResult> answer_off_thread(shell::App& app, F work) {
  static_assert(std::is_same_v<std::invoke_result_t<F>, GatewayCommandResult>);
  std::string failure;
  try {
    co_return co_await app.runtime().run_blocking_to_end(std::move(work));
  } catch (const std::exception& error) {
    failure = error.what();
  }
  co_return gateway_error_result(std::move(failure));
}

// A failed result as an error answer.
template <class T>
GatewayCommandResult error_of(const Result<T>& failed) {
  return gateway_error_result(failed.error());
}

}  // namespace quorvex::gateway::remote
