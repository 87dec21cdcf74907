#pragma once
// The run result of a terminal session at a boundary: what the agent is shown when it looks at a command
// again (it exited, was stopped, backgrounded, came up as a dev server, waits at a prompt, or the wait ran
// out). It travels as one compact JSON object whose keys follow the field order below.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/description.h"

namespace quorvex::terminal {

// One compiler diagnostic found in output. JSON: {"kind","path","line"}.
struct ParseErrorRecord {
  std::string kind;  // "parse_error" for diagnostics found in output
  std::string path;
  std::uint32_t line = 0;
  bool operator==(const ParseErrorRecord&) const = default;
};

// JSON keys, in this order: status, reason, command, cwd, sessionId, intent, exitCode, detectedUrls,
// recentOutput, runAppBuildStatus, runAppBuildErrors, stdinPolicy, spawnModality, pid.
struct TerminalEvent {
  std::string status;   // running, completed, failed, stopped, blocked_for_input, ready_background
  std::string reason;   // the boundary kind: process_exited, stopped, app_url_detected, ...
  std::string command;  // the command line as started
  std::string cwd;
  std::string session_id;
  std::string intent;                     // the command's intent text
  std::optional<std::int32_t> exit_code;  // null while unknown
  std::vector<std::string> detected_urls;
  std::string recent_output;         // the whole output so far without control sequences
  std::string run_app_build_status;  // "", pending, ready or failed
  std::vector<ParseErrorRecord> run_app_build_errors;
  std::string stdin_policy;    // open or closed
  std::string spawn_modality;  // pty_server or pipe_finite
  std::optional<std::uint32_t> pid;
  bool operator==(const TerminalEvent&) const = default;
};

// The keys terminal_event_json and parse_error_record_json write, in their order, described for the
// page's generated types (the boundary of a terminal event, terminal_event_emitters.h).
const records::RecordDescription<ParseErrorRecord>& describe(records::Tag<ParseErrorRecord>);
const records::RecordDescription<TerminalEvent>& describe(records::Tag<TerminalEvent>);

// What a session reports at a boundary: the result text rendered for the agent and the run result it
// was rendered from. Its texts are valid UTF-8 (invalid sequences were replaced with U+FFFD).
struct BoundaryReport {
  std::string text;
  TerminalEvent event;
  bool operator==(const BoundaryReport&) const = default;
};

// {"text": <text>, "boundary": <event>}: how a report travels as one JSON text (boundary_report_json of
// run_result.h), described for its writer and the page's generated types.
const records::RecordDescription<BoundaryReport>& describe(records::Tag<BoundaryReport>);

// The record with every text made valid UTF-8 (invalid sequences replaced with U+FFFD).
TerminalEvent with_valid_utf8(TerminalEvent event);

// The compact JSON text of the record (texts that are not valid UTF-8 are repaired with U+FFFD).
std::string parse_error_record_json(const ParseErrorRecord& record);
std::string terminal_event_json(const TerminalEvent& event);

}  // namespace quorvex::terminal
