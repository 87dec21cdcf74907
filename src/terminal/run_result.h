#pragma once
// The checks behind a session's run result: compiler locations in output, the readiness of a dev server,
// the boundary kind that a status maps to, whether a result is settled, and the chat a session belongs to.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"
#include "terminal/terminal_event.h"

namespace quorvex::terminal {

inline constexpr std::string_view kNotBoundToChat = "Terminal session is not bound to this chat.";

// The locations of the four forms, in this order: framed "╭─[ path:line:col ]", arrow "--> path:line:col",
// "path.ext:line:col" and "path.ext(line,col)". Each is a "parse_error" record; a blank path, line 0 and a
// repeat of a path and line already listed are left out.
std::vector<ParseErrorRecord> extract_compiler_diagnostics(std::string_view text);
// The same, appended to `records` until it holds `limit` records.
void append_compiler_diagnostics(std::string_view text, std::vector<ParseErrorRecord>& records,
                                 std::size_t limit);

// True for the commands whose output is read as a build's: a diagnostic in it fails the run. These are the
// build scripts, type checks and compiler checks; lint, tests, searches and every other command are not.
bool is_build_run(std::string_view command);

// The readiness of a dev server: pending until a web address shows in the output; then failed at once when
// a compiler location is in the output, else ready once the address has been up for 2 seconds.
struct RunAppBuildCheck {
  std::string status;  // pending, ready or failed
  bool settled = false;
  std::optional<std::chrono::steady_clock::time_point> url_first_seen_at;
  std::vector<ParseErrorRecord> errors;
};

inline constexpr std::chrono::milliseconds kRunAppReadyAfter{2000};

RunAppBuildCheck evaluate_run_app_build(
    std::string_view output, std::optional<std::chrono::steady_clock::time_point> url_first_seen_at,
    std::chrono::steady_clock::time_point now);
// The same over what a scan of the output found.
RunAppBuildCheck evaluate_run_app_scan(bool has_url, const std::vector<ParseErrorRecord>& diagnostics,
                                       std::optional<std::chrono::steady_clock::time_point> url_first_seen_at,
                                       std::chrono::steady_clock::time_point now);

// The boundary kind of a status: process_exited, stopped, run_app_build_failed, app_url_detected,
// long_running_ready_timeout, stdin_quiet_after_output or running_boundary_timeout.
std::string boundary_reason(std::string_view status, std::string_view build_status, bool has_urls);

// False only while the status is "running".
bool is_terminal_result_settled(const TerminalEvent& event);

// A caller that names a chat (not blank) may only act on a session of that chat (both trimmed).
Status check_session_chat(const std::optional<std::string>& session_chat,
                          std::optional<std::string_view> caller_chat_id);

// {"text": <text>, "boundary": <event>} as one compact JSON text.
std::string boundary_report_json(const BoundaryReport& report);

}  // namespace quorvex::terminal
