#pragma once
// Waiting for a terminal session's next boundary or completion report. The wait is bounded and
// holds no thread: it looks at the session's report slot between short sleeps of the task, and
// ends as soon as a report arrives, the session ends without one, or the bound passes.

#include <chrono>
#include <memory>
#include <string>

#include "runtime/runtime.h"
#include "support/result.h"
#include "terminal/terminal_host.h"

namespace quorvex::commands {

enum class TerminalSlot { Boundary, Completion };

// How long one await waits before it answers that nothing came (the window may await again).
inline constexpr std::chrono::milliseconds kTerminalAwaitBound = std::chrono::minutes(10);

// "Timed out after <s> s waiting for the terminal session's boundary." (or "completion").
std::string terminal_await_timeout_message(TerminalSlot which, std::chrono::milliseconds bound);
inline constexpr std::string_view kTerminalSessionStopped = "Terminal session was stopped.";

// The JSON text of the report taken out of the slot of the host's session (the next await waits for a new one).
// When the slot closes empty: "Terminal session was stopped." for a stopped session, the
// session's current boundary report while the host still holds it, else "Terminal session was
// not found.". The host is only called on the blocking pool.
runtime::Task<Result<std::string>> await_terminal_slot(runtime::Runtime& runtime,
                                                       std::shared_ptr<terminal::TerminalHost> host,
                                                       std::shared_ptr<terminal::TerminalSession> session,
                                                       TerminalSlot which, std::chrono::milliseconds bound);

}  // namespace quorvex::commands
