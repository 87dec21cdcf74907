#pragma once
// The retry rule shared by the callers of the chat-completions senders: at most three attempts,
// 0.75 s apart. "stopped" and final provider errors end the call at once, and the caller's
// cancellation ends every wait with "stopped".

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "llm/provider_errors.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "runtime/timer.h"
#include "support/result.h"

namespace quorvex::llm {

inline constexpr std::string_view kStoppedError = "stopped";
inline constexpr std::string_view kCompletionFailedError = "completion failed";

struct ProviderRetryPolicy {
  int attempts = 3;
  std::chrono::milliseconds pause{750};
};

// Runs `attempt(index)` (index from 0) until it succeeds or the rule above ends the call. The
// token is looked at before each attempt, after a failure and during the pause.
template <class T>
runtime::Task<Result<T>> run_provider_attempts(runtime::CancellationToken cancel, ProviderRetryPolicy policy,
                                               std::function<runtime::Task<Result<T>>(int)> attempt) {
  std::optional<std::string> last_error;
  for (int index = 0; index < policy.attempts; ++index) {
    if (cancel.is_cancelled()) co_return Err(std::string(kStoppedError));
    Result<T> outcome = co_await attempt(index);
    if (outcome.ok()) co_return outcome;
    std::string error = outcome.error();
    if (error == kStoppedError || cancel.is_cancelled()) co_return Err(std::string(kStoppedError));
    if (is_non_retryable_provider_error(error)) co_return Err(std::move(error));
    last_error = std::move(error);
    if (index + 1 >= policy.attempts) co_return Err(std::move(*last_error));
    const bool slept = co_await runtime::until_cancelled(cancel, runtime::sleep_for(policy.pause));
    if (!slept) co_return Err(std::string(kStoppedError));
  }
  co_return Err(last_error ? std::move(*last_error) : std::string(kCompletionFailedError));
}

}  // namespace quorvex::llm
