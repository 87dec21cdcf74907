#pragma once
// Readers of terminal tool results (their members as the terminal tool writes them): the server address a
// run published and whether its session still runs, from the result's statuses and addresses read once;
// the members that tell of a refused or failed run (result_checks.h) are read with them.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "agent/core/tool_result.h"
#include "records/description.h"

namespace quorvex::tools {

// What a terminal result says of its session. Read from the result with the record engine
// (records::read_from_value, or read_tool_input_or_empty for a result that may be no object); no member
// ever fails the read.
struct TerminalResultFacts {
  std::vector<std::string> detected_urls;        // "detectedUrls": its texts that are not blank, trimmed
  std::vector<std::string> detected_urls_snake;  // the same of "detected_urls"
  // "terminalStatus" and "status" as written; a member that holds no text is the empty text.
  std::optional<std::string> terminal_status;
  std::optional<std::string> status;
  bool rejected = false;  // "rejected" is the flag true
  // "terminalReason", "reason", "runAppBuildStatus" and "run_app_build_status" trimmed ("" for no text).
  std::string terminal_reason;
  std::string reason;
  std::string run_app_build_status;
  std::string run_app_build_status_snake;
  // Whether "exitCode" (and "exit_code") is a non-zero integer within the signed 64-bit range; none when
  // the member is absent.
  std::optional<bool> exit_code_non_zero;
  std::optional<bool> exit_code_snake_non_zero;
  bool operator==(const TerminalResultFacts&) const = default;
};
const records::RecordDescription<TerminalResultFacts>& describe(records::Tag<TerminalResultFacts>);

// The first detected address, else the first of "detected_urls"; else "".
std::string first_detected_url(const TerminalResultFacts& result);
// The trimmed "terminalStatus" (or, when blank, "status") is "running", "detached", "ready_background" or
// "blocked_for_input".
bool is_terminal_still_live(const TerminalResultFacts& result);
// The first detected address of the first result whose status ("terminalStatus" when present, else
// "status"; a string, trimmed, lower-cased) is "running" or "ready_background" and that has one; "" when
// none does.
std::string running_terminal_url(std::span<const ToolResult> results);

}  // namespace quorvex::tools
