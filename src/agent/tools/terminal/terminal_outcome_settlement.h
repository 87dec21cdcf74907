#pragma once
// What a terminal.run command came to, worked on before it is reported. A command waiting for
// input gets up to two typed answers decided by the blocked-decision side call; a build that
// failed gets one clean reinstall of its dependencies (by the package manager its lock file names)
// and a rerun; a failed check command is condensed by the purpose-settlement side call into what
// the agent acts on, and a corrupted dependency store it names earns the reinstall too, once. A
// run the runner stopped for idling is reported as one that will not complete.

#include <filesystem>
#include <optional>
#include <string>

#include "agent/chat_terminal/runs/terminal_event.h"
#include "agent/chat_terminal/runs/terminal_runner.h"
#include "agent/tools/terminal/purpose_settlement.h"
#include "agent/tools/terminal/terminal_run_context.h"
#include "runtime/runtime.h"

namespace quorvex::tools {

enum class TerminalVerdict {
  cannot_complete,  // diagnosis and alternative hint say why
  condensed,        // set by the arm when the output is condensed
  settled,
};

struct SettledTerminalOutcome {
  tools::TerminalEvent event;  // what is reported
  std::optional<tools::PurposeSettlement> purpose;
  TerminalVerdict verdict = TerminalVerdict::settled;
  std::string diagnosis;         // cannot_complete
  std::string alternative_hint;  // cannot_complete
};

// Never fails: whatever fails inside leaves the current event in place.
runtime::Task<SettledTerminalOutcome> settle_terminal_outcome(tools::TerminalRunOutcome outcome,
                                                              const TerminalRunContext& context,
                                                              TerminalSupervision supervision);

// The settlement side call's verdict for the event, when it reads as a complete settlement.
runtime::Task<std::optional<tools::PurposeSettlement>> settle_terminal_purpose(
    std::string command, const tools::TerminalEvent& event, const tools::SideCallContext& side);

// The reinstall of the event's folder (else the final folder) and, when it completed with exit code
// 0 (or none), the rerun of the final command in the final folder: the rerun's event, else none.
runtime::Task<std::optional<tools::TerminalEvent>> reinstall_and_rerun_terminal_command(
    TerminalSupervision supervision, const TerminalRunContext& context, const tools::TerminalEvent& event);

// "rm -rf node_modules && " and the install of the first lock file found in the folder:
// pnpm-lock.yaml (pnpm), yarn.lock (yarn), bun.lock or bun.lockb (bun); npm without one. Reads the
// file system.
std::string reinstall_command_for_lockfile(const std::filesystem::path& folder);

}  // namespace quorvex::tools
