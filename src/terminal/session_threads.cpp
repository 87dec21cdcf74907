#include "terminal/session_threads.h"

#include <poll.h>

#include <utility>

#include "terminal/session_checks.h"
#include "terminal/utf8_stream_decoder.h"

namespace quorvex::terminal::detail {

namespace {

// Waits one poll interval; false once the session is going away.
// Waits one poll interval, or less when the child ends or the session goes; false once the session is going
// away.
bool pause(SessionCore& core) {
  pollfd watched[2] = {{core.wake ? core.wake->fd() : -1, POLLIN, 0}, {core.child->exit_fd(), POLLIN, 0}};
  const bool child_ended = watched[1].fd >= 0 && core.child_ended_seen;
  // Once the child has ended its descriptor stays readable; from then on only the interval counts.
  if (child_ended) watched[1].fd = -1;
  if (::poll(watched, 2, static_cast<int>(kRunnerPollInterval.count())) > 0 &&
      (watched[1].revents & POLLIN) != 0) {
    core.child_ended_seen = true;
  }
  return !core.closing.load();
}

void publish_completion(const RunnerContext& context, BoundaryReport report) {
  if (context.on_completion) context.on_completion(context.core->id, report);
  context.core->completion_slot.store(std::move(report));
}

// A session stopped from outside is told once its command has ended, with the status the stop gave
// it: the stop marks the session before its signal reaches the command, so the runner may see the mark
// first.
void await_stopped_exit(SessionCore& core) {
  {
    std::lock_guard state(core.state_mutex);
    if (core.status != kStatusStopped || core.exit_code) return;
  }
  await_exit_status(core, kStoppedExitLimit);
}

bool is_waiting_status(std::string_view status) {
  return status == kStatusBlockedForInput || status == kStatusReadyBackground;
}

// Phase 1: watches the running command until its first boundary. False when the session went away.
bool watch_until_boundary(const RunnerContext& context) {
  SessionCore& core = *context.core;
  const auto started = Clock::now();
  const bool may_background = core.modes.long_running && !is_verification_intent(core.intent) &&
                              core.intent != TerminalIntent::deploy_app &&
                              core.intent != TerminalIntent::run_app;
  for (;;) {
    if (core.closing) return false;
    if (!refresh_exit_status(core).ok()) return false;
    const auto now = Clock::now();
    const bool timed_out = context.timeout && now - started >= *context.timeout;
    {
      std::lock_guard state(core.state_mutex);
      if (core.status != kStatusRunning) return true;
      if (core.intent == TerminalIntent::run_app) {
        step_run_app_readiness_locked(core, now);
        if (core.status != kStatusRunning) return true;
      } else if (is_stdin_quiet_after_output_locked(core, now)) {
        core.status = std::string(kStatusBlockedForInput);
        return true;
      } else if (may_background && timed_out) {
        core.status = std::string(kStatusReadyBackground);
        return true;
      }
    }
    if (!pause(core)) return false;
  }
}

// Phase 3: watches a live session after its first boundary until it ends.
void watch_until_end(const RunnerContext& context) {
  SessionCore& core = *context.core;
  for (;;) {
    if (!pause(core)) return;
    if (!refresh_exit_status(core).ok()) return;
    step_run_app_readiness(core);
    bool blocked_now = false;
    std::string status;
    {
      std::lock_guard state(core.state_mutex);
      status = core.status;
      if (status == kStatusRunning && is_stdin_quiet_after_output_locked(core, Clock::now())) {
        core.status = std::string(kStatusBlockedForInput);
        blocked_now = true;
      }
    }
    if (blocked_now) {
      publish_completion(context, detect_terminal_boundary(core));
      continue;
    }
    if (status == kStatusRunning || is_waiting_status(status)) continue;
    await_stopped_exit(core);
    publish_completion(context, detect_terminal_boundary(core));
    return;
  }
}

}  // namespace

void run_terminal_command_thread(RunnerContext context) {
  SessionCore& core = *context.core;
  if (watch_until_boundary(context)) {
    await_stopped_exit(core);
    BoundaryReport report = detect_terminal_boundary(core);
    if (context.on_boundary) context.on_boundary(core.id, report);
    core.boundary_slot.store(report);
    std::string status;
    {
      std::lock_guard state(core.state_mutex);
      status = core.status;
    }
    if (is_live_status(status)) {
      watch_until_end(context);
    } else {
      publish_completion(context, std::move(report));
    }
  }
  core.boundary_slot.close();
  core.completion_slot.close();
}

void run_reaper_thread(std::shared_ptr<SessionCore> core) {
  // Reaps the child as soon as it ends; the status follows when an operation looks at the session.
  for (;;) {
    auto waited = core->child->try_wait();
    if (!waited.ok() || waited.value()) {
      std::lock_guard state(core->state_mutex);
      if (!core->settled_at) core->settled_at = Clock::now();
      return;
    }
    if (!pause(*core)) return;
  }
}

void read_output_thread(std::shared_ptr<SessionCore> core, platform::UniqueFd stream) {
  Utf8StreamDecoder decoder;
  std::string buffer(kReadChunkBytes, '\0');
  const int wake_fd = core->wake ? core->wake->fd() : -1;
  while (!core->closing.load(std::memory_order_relaxed)) {
    const auto got = platform::read_or_wake(stream.get(), wake_fd, buffer.data(), buffer.size());
    if (!got || *got == 0) break;
    const std::string_view text = decoder.decode_view(std::string_view(buffer.data(), *got));
    if (text.empty()) continue;
    const auto now = Clock::now();
    std::lock_guard output(core->output_mutex);
    core->output.append(text);
    core->scan.add(text, now);
    core->last_output_at = now;
  }
  const std::string rest = decoder.finish();
  {
    std::lock_guard output(core->output_mutex);
    const auto now = Clock::now();
    if (!rest.empty()) {
      core->output.append(rest);
      core->scan.add(rest, now);
      core->last_output_at = now;
    }
    core->scan.finish(now);
    --core->open_readers;
  }
  core->readers_done.notify_all();
}

}  // namespace quorvex::terminal::detail
