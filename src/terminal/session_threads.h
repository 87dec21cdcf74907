#pragma once
// The bodies of a session's threads: the output readers, the runner of an agent session, and the reaper of
// a session without a runner.
//
// The runner polls every 25 ms. Until the first boundary it decides the statuses a running command moves
// to: a dev server becomes "ready_background" once its readiness check settles; another command becomes
// "blocked_for_input" when it has gone quiet at a prompt, or "ready_background" when it is long-running and
// its time-out has passed. It publishes the first boundary (callback and boundary slot), then each
// completion: once more every time the command blocks at a prompt again, and at its end. A blocked prompt is
// never answered: it is reported.

#include <chrono>
#include <memory>
#include <optional>

#include "platform/child_process.h"
#include "terminal/session_core.h"
#include "terminal/terminal_session.h"

namespace quorvex::terminal::detail {

inline constexpr std::chrono::milliseconds kRunnerPollInterval{25};
inline constexpr std::size_t kReadChunkBytes = 64 * 1024;  // a whole pipe's worth

struct RunnerContext {
  std::shared_ptr<SessionCore> core;
  std::optional<std::chrono::milliseconds> timeout;  // from the runner's start; absent: none
  SessionCallback on_boundary;
  SessionCallback on_completion;
};

void run_terminal_command_thread(RunnerContext context);
void run_reaper_thread(std::shared_ptr<SessionCore> core);
void read_output_thread(std::shared_ptr<SessionCore> core, platform::UniqueFd stream);

}  // namespace quorvex::terminal::detail
