#pragma once
// The state of a terminal session as its packets report it. Every report of a session (a
// boundary, its completion, a stop, a poll) travels as a packet: JSON text of an object whose
// "text" member is the result rendered for the agent and whose "boundary" member is the session's
// state, read here into a TerminalEvent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"
#include "support/result.h"

namespace quorvex::tools {

// One build error that a run_app session found in its output.
struct RunAppBuildError {
  std::string kind;
  std::string path;
  std::uint32_t line = 1;  // at least 1
  bool operator==(const RunAppBuildError&) const = default;
};
void to_json(OrderedJson& out, const RunAppBuildError& error);  // kind, path, line

// A session's state at one report; JSON members under the names in the comments, in this order.
struct TerminalEvent {
  std::string status;                    // "status": running, ready_background, blocked_for_input, completed ...
  std::string reason;                    // "reason": why the boundary was reached
  std::string command;                   // "command"
  std::string cwd;                       // "cwd"
  std::string session_id;                // "sessionId"
  std::string intent;                    // "intent": run_app, verify_project, terminal_command ...
  std::optional<std::int32_t> exit_code;  // "exitCode", null when absent
  std::vector<std::string> detected_urls;  // "detectedUrls"
  std::string recent_output;               // "recentOutput"
  std::string run_app_build_status;        // "runAppBuildStatus"
  std::vector<RunAppBuildError> run_app_build_errors;  // "runAppBuildErrors"
  std::string stdin_policy;                            // "stdinPolicy"
  std::string spawn_modality;                          // "spawnModality"
  std::optional<std::uint32_t> pid;                    // "pid", null when absent
  bool operator==(const TerminalEvent&) const = default;
};
void to_json(OrderedJson& out, const TerminalEvent& event);

// A build error read from JSON: a non-blank text `path` (kept trimmed) and a positive integer
// `line`; `kind` is its text, else "parse_error". None otherwise.
std::optional<RunAppBuildError> read_run_app_build_error(const Json& value);

// The event of a packet. Fails with "terminal packet parse: <reader error>" for text that is not
// JSON and "terminal packet missing boundary" when the top level is not an object or has no
// "boundary". A boundary that is not an object (null included) gives the all-default event; a
// member of the wrong type gives its field's default.
Result<TerminalEvent> parse_terminal_event(std::string_view packet);

}  // namespace quorvex::tools
