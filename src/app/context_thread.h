#pragma once
// Building the application context on its own thread with an 8 MiB stack.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "app/app_context.h"
#include "support/result.h"

namespace quorvex::app {

inline constexpr std::size_t kContextThreadStackBytes = 8 * 1024 * 1024;

// Runs `work` on a new thread with a stack of `stack_bytes` and waits for it.
// Returns false when the thread cannot be created (work did not run).
bool run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& work);

// Runs build_app_context(update_endpoint, update_public_key) on a new thread with an 8 MiB stack
// and waits for it. A thread that cannot be created is fatal ("unable to
// create thread with 8MiB stack"); the builder's own error is returned.
Result<app::AppContext> build_app_context_on_large_stack(
    const std::optional<std::string>& update_endpoint,
    const std::optional<std::string>& update_public_key = std::nullopt);

}  // namespace quorvex::app
