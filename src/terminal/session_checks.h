#pragma once
// The checks made on a live session by its runner and by the host's operations, and the run result of a
// session at a given moment.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"
#include "terminal/session_core.h"
#include "terminal/terminal_event.h"

namespace quorvex::terminal::detail {

// How long the exit check waits for the readers to reach the end of a child's output.
inline constexpr std::chrono::milliseconds kOutputDrainLimit{1000};

// Records the exit of the child as "completed" (code 0) or "failed", replacing any status, once its output
// has been read to the end (or kOutputDrainLimit has passed because another process still holds it).
Status refresh_exit_status(SessionCore& core);

// How long a stopped session's report waits for its command's exit status at most: the stop ends the
// command with SIGTERM and kills what outlives its grace (twice over, for a keeper), so it comes well within.
inline constexpr std::chrono::milliseconds kStoppedExitLimit{20000};

// Waits, up to `limit`, until the exit status of a session's command is known (refresh_exit_status),
// so a report of a session stopped from outside carries the status the stop gave it; returns at once
// when it is known, and when the session is going away.
void await_exit_status(SessionCore& core, std::chrono::milliseconds limit);

// The dev-server readiness step, for a running run_app session; the caller holds `state_mutex`.
void step_run_app_readiness_locked(SessionCore& core, Clock::time_point now);
void step_run_app_readiness(SessionCore& core);

// A pseudo-terminal session with input open that is not long-running has shown visible output and has been
// quiet for 600 ms after its last output and its last input.
inline constexpr std::chrono::milliseconds kQuietAfterOutput{600};
bool is_stdin_quiet_after_output(SessionCore& core, Clock::time_point now);
bool is_stdin_quiet_after_output_locked(SessionCore& core, Clock::time_point now);  // holding state_mutex

// The run result now; `status_override` replaces the status read from the session.
TerminalEvent terminal_event_of(const SessionCore& core, std::optional<std::string> status_override = {});
// The boundary report now.
BoundaryReport detect_terminal_boundary(const SessionCore& core,
                                     std::optional<std::string> status_override = {});

}  // namespace quorvex::terminal::detail
