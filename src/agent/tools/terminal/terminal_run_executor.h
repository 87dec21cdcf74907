#pragma once
// One terminal.run call of the agent, from the command as the model wrote it to the receipt. The
// leading `cd` steps are resolved against the chat's shell folder (a call that only changes folder
// runs nothing); a type-check is mapped to the project's own check, a cargo or npm-family command
// is moved into the one project folder or refused, a `node --test` of a missing file is refused;
// what is left runs in the chat's terminal and is supervised until it settles (blocked input,
// reinstall and rerun, purpose settlement), and an output too large for the agent is condensed.
// Beside the receipt comes the folder the `cd` steps moved to, which the chat keeps.
//
// Every look-up and walk of the checks stops at the bound folder: a manifest, script or tsconfig
// above it is never used. The file-system work runs on the blocking pool.
//
// A turn stopped while the call is under way ends it: the session it left live is stopped (its
// process group ended) and the call answers the stop.

#include <optional>
#include <string>
#include <variant>

#include "agent/tools/terminal/terminal_run_context.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "agent/tools/terminal/terminal_tool_result.h"

namespace quorvex::tools {

inline constexpr std::string_view kTerminalExecuteFailed = "terminal execute failed: ";

struct TerminalRunRequest {
  std::string call_id;
  std::string command;                      // as the model wrote it
  std::optional<std::string> shell_folder;  // the chat's shell folder; absent or blank: "."
  std::optional<std::string> bound_folder;  // absent or blank: the shell folder stands in
};

// A call that reached no receipt: a blank command, a runner failure ("terminal execute failed: "
// and its text), or the turn's stop (`stopped`, with the stop message).
struct TerminalRunFailure {
  std::string message;
  bool stopped = false;
  bool operator==(const TerminalRunFailure&) const = default;
};

// The call's receipt and the folder its leading `cd` steps moved to, when they moved.
struct TerminalRunReceipt {
  tools::TerminalToolResult result;
  std::optional<std::string> moved_folder;
};

using TerminalRunAnswer = std::variant<TerminalRunFailure, TerminalRunReceipt>;

runtime::Task<TerminalRunAnswer> execute_terminal_run(TerminalRunRequest request,
                                                      TerminalSupervision supervision,
                                                      runtime::CancellationToken stop);

}  // namespace quorvex::tools
