#include "agent/chat_terminal/runs/terminal_runner.h"

#include <mutex>
#include <utility>

#include "runtime/result_slot.h"
#include "runtime/timer.h"
#include "support/text.h"
#include "terminal/command_intent.h"
#include "terminal/command_rewrites.h"
#include "terminal/run_result.h"
#include "terminal/terminal_event_emitters.h"

namespace quorvex::tools {

namespace {

using std::chrono::milliseconds;

// Hands the first boundary report of a session from the core's thread to the waiting run.
struct BoundaryRelay {
  std::mutex mutex;
  bool used = false;
  runtime::ResultSlot<terminal::BoundaryReport> slot;

  void offer(const terminal::BoundaryReport& report) {
    {
      std::lock_guard lock(mutex);
      if (used) return;
      used = true;
    }
    slot.put(report);
  }
};

TerminalRunOutcome settled(terminal::BoundaryReport report) {
  return TerminalRunOutcome{std::move(report.event), std::nullopt};
}

std::string not_found() { return std::string(terminal::kSessionNotFound); }

// Ends the session's process group after its run's stop token fired, and gives the run's failure.
runtime::Task<std::string> end_stopped_session(runtime::Runtime& runtime, const TerminalTarget& target,
                                               const std::string& session_id) {
  auto halt = [host = target.host, session_id, chat = target.chat_id] {
    return host->stop_terminal_session(session_id, std::string_view(chat));
  };
  co_await runtime.run_blocking(std::move(halt));  // a session that is gone already needs no stop
  co_return std::string(kTerminalRunStopped);
}

// Waits for the session to complete, in cycles on its completion slot; between cycles looks at
// the session's status and stops a quiet run when that is allowed.
runtime::Task<Result<TerminalRunOutcome>> wait_terminal_completion(
    runtime::Runtime& runtime, const TerminalTarget& target, const std::string& session_id,
    const std::string& command, const TerminalRunTiming& timing, const runtime::CancellationToken& stop,
    std::shared_ptr<terminal::TerminalSession> session) {
  // The session its starter holds: one the window stopped meanwhile is off the host's list, but its
  // completion (stopped) is still published to its slot.
  if (!session) session = target.host->find_session(session_id);
  if (!session) co_return Err(not_found());
  const auto started = std::chrono::steady_clock::now();
  const bool may_idle_stop = idle_stop_allowed(command);
  for (;;) {
    terminal::ReportSlot& slot = session->completion_slot();
    const bool slot_closed = slot.closed();
    if (!slot_closed) {
      // The session is held so that a wait that lost to the stop token still has its slot.
      auto wait = [session, &slot, cycle = timing.wait_cycle] {
        return slot.wait_until(std::chrono::steady_clock::now() + cycle);
      };
      auto waiting = runtime.run_blocking(std::move(wait));
      auto woken = co_await runtime::until_cancelled(stop, std::move(waiting));
      if (!woken) {
        std::string stopped = co_await end_stopped_session(runtime, target, session_id);
        co_return Err(std::move(stopped));
      }
      if (*woken) {
        if (auto report = slot.take()) co_return settled(std::move(*report));
      }
    }
    if (stop.is_cancelled()) {
      std::string stopped = co_await end_stopped_session(runtime, target, session_id);
      co_return Err(std::move(stopped));
    }
    auto look = [host = target.host, session_id] { return host->terminal_session_snapshot(session_id); };
    auto snapshot = co_await runtime.run_blocking(std::move(look));
    if (!snapshot) co_return Err(not_found());
    if (terminal::is_live_status(snapshot->status)) {
      const auto elapsed =
          std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - started);
      if (auto notice = idle_stop_notice(may_idle_stop, elapsed, milliseconds(snapshot->ms_since_last_output),
                                         timing)) {
        auto halt = [host = target.host, session_id, chat = target.chat_id] {
          return host->stop_terminal_session(session_id, std::string_view(chat));
        };
        auto stopped = co_await runtime.run_blocking(std::move(halt));
        if (!stopped.ok()) co_return Err(stopped.error());
        co_return TerminalRunOutcome{std::move(stopped).value().event, std::move(notice)};
      }
      // A live session whose slot closed cannot post again: look again after a cycle.
      if (slot_closed) {
        auto pause = runtime::sleep_for(timing.wait_cycle);
        const bool slept = co_await runtime::until_cancelled(stop, std::move(pause));
        if (!slept) {
          std::string stopped = co_await end_stopped_session(runtime, target, session_id);
          co_return Err(std::move(stopped));
        }
      }
      continue;
    }
    auto report = [host = target.host, session_id] { return host->terminal_session_boundary(session_id); };
    auto boundary = co_await runtime.run_blocking(std::move(report));
    if (!boundary) co_return Err(not_found());
    co_return settled(*boundary);
  }
}

}  // namespace

bool idle_stop_allowed(std::string_view command) {
  using terminal::TerminalIntent;
  const TerminalIntent intent = terminal::classify_terminal_intent(command);
  if (intent == TerminalIntent::deploy_app || intent == TerminalIntent::run_app ||
      intent == TerminalIntent::prepare_project) {
    return false;
  }
  return !terminal::is_dev_server_command(command);
}

std::optional<std::string> idle_stop_notice(bool allowed, milliseconds elapsed, milliseconds quiet,
                                            const TerminalRunTiming& timing) {
  if (!allowed || elapsed < timing.idle_after || quiet < timing.idle_quiet) return std::nullopt;
  return "The process was still running after " + std::to_string(elapsed.count() / 1000) +
         "s and produced no new output for " + std::to_string(quiet.count() / 1000) +
         "s. The host stopped it.";
}

runtime::Task<Result<TerminalRunOutcome>> emit_terminal_events(
    runtime::Runtime& runtime, TerminalTarget target, std::string command, std::optional<std::string> cwd,
    terminal::TerminalLaunchOptions options, TerminalRunTiming timing, runtime::CancellationToken stop) {
  if (stop.is_cancelled()) co_return Err(std::string(kTerminalRunStopped));
  command = terminal::git_command_with_no_pager(command);
  const std::filesystem::path folder =
      cwd && !trim_white_space(*cwd).empty() ? std::filesystem::path(*cwd) : std::filesystem::path(".");

  auto relay = std::make_shared<BoundaryRelay>();
  terminal::TerminalPacketEmitter to_windows_boundary;
  terminal::TerminalPacketEmitter to_windows_completion;
  if (target.window_label && target.events) {
    to_windows_boundary =
        terminal::emit_terminal_packet(target.events, std::string(terminal::kTerminalBoundaryEvent));
    to_windows_completion =
        terminal::emit_terminal_packet(target.events, std::string(terminal::kTerminalCompletionEvent));
  }
  terminal::SessionCallback on_boundary = [relay, emit = std::move(to_windows_boundary)](
                                              const std::string& session_id,
                                              const terminal::BoundaryReport& report) {
    if (emit) emit(session_id, report);
    relay->offer(report);
  };
  terminal::SessionCallback on_completion;
  if (to_windows_completion) on_completion = std::move(to_windows_completion);

  options.chat_id = target.chat_id;
  auto start = [host = target.host, command, folder, options, confinement = target.confinement,
                events = target.events, label = target.window_label, on_boundary = std::move(on_boundary),
                on_completion = std::move(on_completion)]() mutable {
    if (confinement) confine_to_chat(options, *confinement);
    auto started =
        host->start_terminal_session(command, folder, options, std::move(on_boundary), std::move(on_completion));
    if (started.ok() && confinement) announce_unconfined_terminal(*host, events, label);
    return started;
  };
  auto started = co_await runtime.run_blocking(std::move(start));
  if (!started.ok()) co_return Err(started.error());
  const std::string session_id = started->session_id;

  // An app, and a command its caller launched to keep running (a background run), settle at their first
  // boundary that no longer reports them merely running.
  if (terminal::classify_terminal_intent(command) == terminal::TerminalIntent::run_app ||
      options.long_running.value_or(false)) {
    for (;;) {
      auto wait = [relay, cycle = timing.wait_cycle] {
        return runtime::wait_for_slot_timeout(relay->slot, cycle);
      };
      auto waiting = runtime.run_blocking(std::move(wait));
      auto waited = co_await runtime::until_cancelled(stop, std::move(waiting));
      if (!waited) {
        std::string stopped = co_await end_stopped_session(runtime, target, session_id);
        co_return Err(std::move(stopped));
      }
      Result<std::optional<terminal::BoundaryReport>> report = std::move(*waited);
      if (!report.ok()) co_return Err(report.error());
      if (*report) {
        TerminalEvent& event = (*report)->event;
        if (terminal::is_terminal_result_settled(event)) co_return TerminalRunOutcome{std::move(event), {}};
        break;
      }
      // No boundary yet: the session must still be there to send one.
      auto session = target.host->find_session(session_id);
      if (!session || session->boundary_slot().closed()) {
        std::lock_guard lock(relay->mutex);
        if (!relay->used) co_return Err(std::string(kBoundaryChannelClosed));
      }
    }
  }
  co_return co_await wait_terminal_completion(runtime, target, session_id, command, timing, stop, started->session);
}

runtime::Task<Result<TerminalEvent>> send_terminal_input_and_wait(runtime::Runtime& runtime,
                                                                  TerminalTarget target,
                                                                  std::string session_id, std::string input,
                                                                  TerminalRunTiming timing,
                                                                  runtime::CancellationToken stop) {
  if (stop.is_cancelled()) {
    std::string stopped = co_await end_stopped_session(runtime, target, session_id);
    co_return Err(std::move(stopped));
  }
  auto write = [host = target.host, session_id, input = std::move(input), chat = target.chat_id] {
    return host->send_terminal_input(session_id, input, std::string_view(chat));
  };
  auto written = co_await runtime.run_blocking(std::move(write));
  if (!written.ok()) co_return Err(written.error());
  for (;;) {
    if (stop.is_cancelled()) {
      std::string stopped = co_await end_stopped_session(runtime, target, session_id);
      co_return Err(std::move(stopped));
    }
    auto poll = [host = target.host, session_id] { return host->poll_terminal_session(session_id); };
    auto polled = co_await runtime.run_blocking(std::move(poll));
    if (!polled.ok()) co_return Err(polled.error());
    if (*polled) co_return std::move(**polled).event;
    co_await runtime::sleep_for(timing.input_poll);
  }
}

NativeTerminalRunner::NativeTerminalRunner(runtime::Runtime& runtime, TerminalTarget target,
                                           runtime::CancellationToken stop,
                                           terminal::TerminalLaunchOptions options)
    : runtime_(runtime), target_(std::move(target)), stop_(std::move(stop)), options_(std::move(options)) {}

runtime::Task<Result<TerminalRunOutcome>> NativeTerminalRunner::run_command(std::string command,
                                                                            std::optional<std::string> cwd) {
  return emit_terminal_events(runtime_, target_, std::move(command), std::move(cwd), options_, {}, stop_);
}

runtime::Task<Result<TerminalRunOutcome>> NativeTerminalRunner::run_app_command(std::string command,
                                                                                std::optional<std::string> cwd) {
  terminal::TerminalLaunchOptions options = options_;
  options.long_running.reset();
  options.origin = terminal::SessionOrigin::app;
  return emit_terminal_events(runtime_, target_, std::move(command), std::move(cwd), std::move(options), {}, stop_);
}

runtime::Task<Result<TerminalEvent>> NativeTerminalRunner::send_input(std::string session_id,
                                                                      std::string input) {
  return send_terminal_input_and_wait(runtime_, target_, std::move(session_id), std::move(input), {}, stop_);
}

runtime::Task<Result<TerminalEvent>> NativeTerminalRunner::stop_session(std::string session_id) {
  auto halt = [host = target_.host, session_id = std::move(session_id), chat = target_.chat_id] {
    return host->stop_terminal_session(session_id, std::string_view(chat));
  };
  Result<terminal::BoundaryReport> stopped = co_await runtime_.run_blocking(std::move(halt));
  if (!stopped.ok()) co_return Err(stopped.error());
  co_return std::move(stopped).value().event;
}

}  // namespace quorvex::tools
