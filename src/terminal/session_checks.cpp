#include "terminal/session_checks.h"

#include "support/text.h"
#include "terminal/output_clipping.h"
#include "terminal/run_result.h"
#include "terminal/text_helpers.h"

namespace quorvex::terminal::detail {

Status refresh_exit_status(SessionCore& core) {
  auto waited = core.child->try_wait();
  if (!waited.ok()) return Err(waited.error());
  const std::optional<int> code = waited.value();
  if (!code) return {};
  bool first_seen = false;
  {
    std::lock_guard state(core.state_mutex);
    first_seen = !core.exit_code.has_value();
  }
  if (first_seen) {
    std::unique_lock output(core.output_mutex);
    core.readers_done.wait_for(output, kOutputDrainLimit,
                               [&] { return core.open_readers == 0 || core.closing.load(); });
  }
  std::lock_guard state(core.state_mutex);
  core.exit_code = *code;
  // A stopped session stays stopped: its end was the stop's, whatever code it ended with.
  if (core.status != kStatusStopped) {
    core.status = *code == 0 ? std::string(kStatusCompleted) : std::string(kStatusFailed);
  }
  if (!core.settled_at) core.settled_at = Clock::now();
  return {};
}

void step_run_app_readiness_locked(SessionCore& core, Clock::time_point now) {
  if (core.status != kStatusRunning || core.intent != TerminalIntent::run_app) return;
  bool has_url = false;
  std::optional<Clock::time_point> scanned_first_url;
  std::vector<ParseErrorRecord> diagnostics;
  {
    std::lock_guard output(core.output_mutex);
    has_url = !core.scan.urls().empty();
    scanned_first_url = core.scan.first_url_at();
    if (has_url) diagnostics = core.scan.diagnostics();
  }
  const auto first_seen = core.url_first_seen_at ? core.url_first_seen_at : scanned_first_url;
  const RunAppBuildCheck check = evaluate_run_app_scan(has_url, diagnostics, first_seen, now);
  if (check.url_first_seen_at) core.url_first_seen_at = check.url_first_seen_at;
  if (!check.settled) return;
  core.run_app_build_status = check.status;
  core.run_app_build_errors = check.errors;
  core.status = std::string(kStatusReadyBackground);
}

void step_run_app_readiness(SessionCore& core) {
  std::lock_guard state(core.state_mutex);
  step_run_app_readiness_locked(core, Clock::now());
}

bool is_stdin_quiet_after_output_locked(SessionCore& core, Clock::time_point now) {
  if (!core.modes.use_pty || !core.modes.stdin_open || core.modes.long_running) return false;
  if (core.last_input_at && now - *core.last_input_at < kQuietAfterOutput) return false;
  std::lock_guard output(core.output_mutex);
  return core.scan.has_visible_output() && now - core.last_output_at >= kQuietAfterOutput;
}

bool is_stdin_quiet_after_output(SessionCore& core, Clock::time_point now) {
  std::lock_guard state(core.state_mutex);
  return is_stdin_quiet_after_output_locked(core, now);
}

TerminalEvent terminal_event_of(const SessionCore& core, std::optional<std::string> status_override) {
  TerminalEvent event;
  {
    std::lock_guard state(core.state_mutex);
    event.status = status_override ? *status_override : core.status;
    event.exit_code = core.exit_code;
    event.run_app_build_status = core.run_app_build_status;
    event.run_app_build_errors = core.run_app_build_errors;
  }
  std::vector<ParseErrorRecord> diagnostics;
  {
    std::lock_guard output(core.output_mutex);
    event.recent_output = strip_terminal_controls(core.output.text());
    event.detected_urls = core.scan.urls();
    diagnostics = core.scan.diagnostics();
  }
  if (core.intent != TerminalIntent::run_app && !diagnostics.empty()) {
    event.run_app_build_errors = std::move(diagnostics);
    event.run_app_build_status = "failed";
  }
  event.reason = boundary_reason(event.status, event.run_app_build_status, !event.detected_urls.empty());
  event.command = core.command;
  event.cwd = core.cwd.string();
  event.session_id = core.id;
  event.intent = std::string(intent_text(core.intent));
  event.stdin_policy = core.modes.stdin_open ? "open" : "closed";
  event.spawn_modality = core.modes.use_pty ? "pty_server" : "pipe_finite";
  event.pid = core.pid;
  return event;
}

BoundaryReport detect_terminal_boundary(const SessionCore& core, std::optional<std::string> status_override) {
  TerminalEvent event = terminal_event_of(core, std::move(status_override));
  std::string text = render_terminal_result_text(event, event.command);
  return BoundaryReport{to_valid_utf8(text), with_valid_utf8(std::move(event))};
}

}  // namespace quorvex::terminal::detail
