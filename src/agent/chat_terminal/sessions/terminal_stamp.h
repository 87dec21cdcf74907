#pragma once
// Refreshes the terminal entries of a tool round's results from the live sessions: after a
// round, each entry whose wireKind is "terminal" gets the current state of its session (found by
// its id, or by its command within the chat when it has none) written over its terminal members.
// Entries whose session is gone or has nothing to report stay as they are; nothing fails. An entry
// written over is given the answer its tool reads of what it now says (read_in_tool_answer), as a result
// read in from JSON is: its readers read that answer.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "agent/chat_terminal/runs/terminal_event.h"
#include "agent/core/tool_result.h"
#include "agent/core/window_terminal_hosts.h"
#include "records/description.h"

namespace quorvex::tools {

// Which terminal results of a round are runs whose sessions the stamp reads; empty: every one.
using StampedRuns = std::function<bool(const ToolResult&)>;

// `results` are a round's tool results, changed in place. Does nothing for an absent or blank window
// label, a blank chat id or a window without sessions. A result `runs` passes over keeps what its call
// answered: a refused run has no session of its own, and one found by its command would be another's.
// Blocking (it asks the terminal host): run it on the blocking pool.
void stamp_native_terminal_state(WindowTerminalHosts& hosts, const std::optional<std::string>& window_label,
                                 const std::string& chat_id, std::vector<ToolResult>& results,
                                 const StampedRuns& runs = {});

// One build error of a run, as a result's `runAppBuildErrors` hold it.
struct BuildErrorStamp {
  std::string kind;
  std::string path;
  std::uint32_t line = 0;
};
const records::RecordDescription<BuildErrorStamp>& describe(records::Tag<BuildErrorStamp>);

// The terminal members a session's run result writes over a result's members; the pid and the exit
// code only when the session knows them.
struct TerminalStamp {
  std::string terminal_status;
  std::string terminal_reason;
  std::string cwd;
  std::string session_id;
  std::optional<std::uint32_t> pid;
  std::vector<std::string> detected_urls;
  std::optional<std::int32_t> exit_code;
  std::vector<BuildErrorStamp> run_app_build_errors;
  std::string stdin_policy;
  std::string spawn_modality;
  std::string run_app_build_status;
  std::string terminal_intent;
};
const records::RecordDescription<TerminalStamp>& describe(records::Tag<TerminalStamp>);

// The stamp of one session's run result.
TerminalStamp terminal_stamp_of(const TerminalEvent& event);

}  // namespace quorvex::tools
