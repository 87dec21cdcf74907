#include "tools/terminal/terminal_runner.h"

#include <mutex>
#include <utility>

#include "runtime/result_slot.h"
#include "runtime/timer.h"
#include "support/text.h"
#include "terminal/command_intent.h"
#include "terminal/run_result.h"
#include "tools/terminal/command_prechecks.h"
#include "tools/terminal/terminal_event_emitters.h"

namespace quorvex::tools {

namespace {

using std::chrono::milliseconds;

// Hands the first boundary packet of a session from the core's thread to the waiting run.
struct BoundaryRelay {
  std::mutex mutex;
  bool used = false;
  runtime::ResultSlot<std::string> slot;

  void offer(const std::string& packet) {
    {
      std::lock_guard lock(mutex);
      if (used) return;
      used = true;
    }
    slot.put(packet);
  }
};

Result<TerminalRunOutcome> settled(const std::string& packet) {
  auto event = parse_terminal_event(packet);
  if (!event.ok()) return Err(event.error());
  return TerminalRunOutcome{std::move(event).value(), std::nullopt};
}

std::string not_found() { return std::string(terminal::kSessionNotFound); }

// Waits for the session to complete, in cycles on its completion slot; between cycles looks at
// the session's status and stops a quiet run when that is allowed.
runtime::Task<Result<TerminalRunOutcome>> wait_terminal_completion(runtime::Runtime& runtime,
                                                                   const TerminalTarget& target,
                                                                   const std::string& session_id,
                                                                   const std::string& command,
                                                                   const TerminalRunTiming& timing) {
  std::shared_ptr<terminal::TerminalSession> session = target.host->find_session(session_id);
  if (!session) co_return Err(not_found());
  const auto started = std::chrono::steady_clock::now();
  const bool may_idle_stop = idle_stop_allowed(command);
  for (;;) {
    terminal::ReportSlot& slot = session->completion_slot();
    const bool slot_closed = slot.closed();
    if (!slot_closed) {
      // The wait holds the session: a stopped run leaves it waiting out its cycle on the pool.
      auto wait = [session, cycle = timing.wait_cycle] {
        return session->completion_slot().wait_until(std::chrono::steady_clock::now() + cycle);
      };
      if (co_await runtime.run_blocking(std::move(wait))) {
        if (auto packet = slot.take()) co_return settled(*packet);
      }
    }
    auto look = [host = target.host, session_id] { return host->terminal_session_snapshot(session_id); };
    auto snapshot = co_await runtime.run_blocking(std::move(look));
    if (!snapshot) co_return Err(not_found());
    if (terminal::is_live_status(snapshot->status)) {
      const auto elapsed =
          std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - started);
      if (auto notice = idle_stop_notice(may_idle_stop, elapsed, milliseconds(snapshot->ms_since_last_output),
                                         timing)) {
        auto stop = [host = target.host, session_id, chat = target.chat_id] {
          return host->stop_terminal_session(session_id, std::string_view(chat));
        };
        auto stopped = co_await runtime.run_blocking(std::move(stop));
        if (!stopped.ok()) co_return Err(stopped.error());
        auto event = parse_terminal_event(*stopped);
        if (!event.ok()) co_return Err(event.error());
        co_return TerminalRunOutcome{std::move(event).value(), std::move(notice)};
      }
      // A live session whose slot closed cannot post again: look again after a cycle.
      if (slot_closed) co_await runtime::sleep_for(timing.wait_cycle);
      continue;
    }
    auto report = [host = target.host, session_id] { return host->terminal_session_boundary(session_id); };
    auto boundary = co_await runtime.run_blocking(std::move(report));
    if (!boundary) co_return Err(not_found());
    co_return settled(*boundary);
  }
}

// Follows a started run until it settles: an app at its first boundary unless that boundary
// still reports it running, every other command at its completion.
runtime::Task<Result<TerminalRunOutcome>> follow_terminal_run(runtime::Runtime& runtime,
                                                              const TerminalTarget& target,
                                                              const std::string& session_id,
                                                              const std::string& command,
                                                              std::shared_ptr<BoundaryRelay> relay,
                                                              const TerminalRunTiming& timing) {
  if (terminal::classify_terminal_intent(command) == terminal::TerminalIntent::run_app) {
    for (;;) {
      auto wait = [relay, cycle = timing.wait_cycle] {
        return runtime::wait_for_slot_timeout(relay->slot, cycle);
      };
      auto packet = co_await runtime.run_blocking(std::move(wait));
      if (!packet.ok()) co_return Err(packet.error());
      if (*packet) {
        auto event = parse_terminal_event(**packet);
        if (!event.ok()) co_return Err(event.error());
        if (terminal::is_terminal_result_settled(*event)) co_return TerminalRunOutcome{std::move(*event), {}};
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
  co_return co_await wait_terminal_completion(runtime, target, session_id, command, timing);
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
    terminal::TerminalLaunchOptions options, TerminalRunTiming timing,
    std::optional<runtime::CancellationToken> stop) {
  if (stop && stop->is_cancelled()) co_return Err(std::string(kTerminalRunStopped));
  command = git_command_with_no_pager(command);
  const std::filesystem::path folder =
      cwd && !trim_white_space(*cwd).empty() ? std::filesystem::path(*cwd) : std::filesystem::path(".");

  auto relay = std::make_shared<BoundaryRelay>();
  TerminalPacketEmitter to_windows_boundary;
  TerminalPacketEmitter to_windows_completion;
  if (target.window_label && target.events) {
    to_windows_boundary = emit_terminal_packet(target.events, std::string(kTerminalBoundaryEvent));
    to_windows_completion = emit_terminal_packet(target.events, std::string(kTerminalCompletionEvent));
  }
  terminal::SessionCallback on_boundary = [relay, emit = std::move(to_windows_boundary)](
                                              const std::string& session_id, const std::string& packet) {
    if (emit) emit(session_id, packet);
    relay->offer(packet);
  };
  terminal::SessionCallback on_completion;
  if (to_windows_completion) on_completion = std::move(to_windows_completion);

  options.chat_id = target.chat_id;
  auto start = [host = target.host, command, folder, options, on_boundary = std::move(on_boundary),
                on_completion = std::move(on_completion)]() mutable {
    return host->start_terminal_session(command, folder, options, std::move(on_boundary),
                                        std::move(on_completion));
  };
  auto started = co_await runtime.run_blocking(std::move(start));
  if (!started.ok()) co_return Err(started.error());
  const std::string session_id = started->session_id;

  if (!stop) co_return co_await follow_terminal_run(runtime, target, session_id, command, relay, timing);
  auto follow = follow_terminal_run(runtime, target, session_id, command, relay, timing);
  auto followed = co_await runtime::until_cancelled(*stop, std::move(follow));
  if (followed) co_return std::move(*followed);
  auto end = [host = target.host, session_id, chat = target.chat_id] {
    return host->stop_terminal_session(session_id, std::string_view(chat));
  };
  Result<std::string> ended = co_await runtime.run_blocking(std::move(end));
  (void)ended;  // a session that ended meanwhile is gone already
  co_return Err(std::string(kTerminalRunStopped));
}

runtime::Task<Result<TerminalEvent>> send_terminal_input_and_wait(runtime::Runtime& runtime,
                                                                  TerminalTarget target,
                                                                  std::string session_id, std::string input,
                                                                  TerminalRunTiming timing) {
  auto write = [host = target.host, session_id, input = std::move(input), chat = target.chat_id] {
    return host->send_terminal_input(session_id, input, std::string_view(chat));
  };
  auto written = co_await runtime.run_blocking(std::move(write));
  if (!written.ok()) co_return Err(written.error());
  for (;;) {
    auto poll = [host = target.host, session_id] { return host->poll_terminal_session(session_id); };
    auto polled = co_await runtime.run_blocking(std::move(poll));
    if (!polled.ok()) co_return Err(polled.error());
    if (*polled) co_return parse_terminal_event(**polled);
    co_await runtime::sleep_for(timing.input_poll);
  }
}

NativeTerminalRunner::NativeTerminalRunner(runtime::Runtime& runtime, TerminalTarget target)
    : runtime_(runtime), target_(std::move(target)) {}

runtime::Task<Result<TerminalRunOutcome>> NativeTerminalRunner::run_command(std::string command,
                                                                            std::optional<std::string> cwd) {
  return emit_terminal_events(runtime_, target_, std::move(command), std::move(cwd), {});
}

runtime::Task<Result<TerminalEvent>> NativeTerminalRunner::send_input(std::string session_id,
                                                                      std::string input) {
  return send_terminal_input_and_wait(runtime_, target_, std::move(session_id), std::move(input));
}

}  // namespace quorvex::tools
