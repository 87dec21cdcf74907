#include "terminal/session_checks.h"

#include <thread>

#include "support/text.h"
#include "terminal/jail_refusal_notes.h"
#include "terminal/output_clipping.h"
#include "terminal/run_result.h"
#include "terminal/text_helpers.h"

namespace quorvex::terminal::detail {

namespace {

// Moves each of the files that had to stay absent and are there now aside (to `<name>.refused`, a name
// git reads nothing from), and says so for the command's output.
std::vector<std::string> move_aside_made_files(const std::vector<std::filesystem::path>& kept_absent) {
  std::vector<std::string> lines;
  for (const std::filesystem::path& file : kept_absent) {
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) continue;
    std::filesystem::path aside = file;
    aside += ".refused";
    std::filesystem::remove(aside, error);
    std::filesystem::rename(file, aside, error);
    if (error) std::filesystem::remove(file, error);
    lines.push_back(std::string(kMovedAsideNoteOpening) + file.string() + " aside to " + aside.filename().string() +
                    ": it points a git repository's settings at another folder, which the user's own git would "
                    "then take its settings and hooks from, and no command may make it.]");
  }
  return lines;
}

}  // namespace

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
    if (core.jail_kept) {
      for (const std::string& line : jail_refusal_notes(core.output.text(), core.cwd, *core.jail_kept)) {
        core.output.append("\n" + line + "\n");
      }
    }
    for (const std::string& line : move_aside_made_files(core.kept_absent)) core.output.append("\n" + line + "\n");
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

void await_exit_status(SessionCore& core, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    if (!refresh_exit_status(core).ok()) return;
    {
      std::lock_guard state(core.state_mutex);
      if (core.exit_code) return;
    }
    if (core.closing.load() || Clock::now() >= deadline) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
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
