#pragma once
// The automatic verification of a turn that changed files: when the turn is sealed (with its
// verification switch on and at least one mutation receipt), the project the turn touched is
// built, and each check that runs leaves one verification receipt; the turn keeps the list under
// `verificationReceipts` of its turn receipt. While a check runs the window is told through
// "prep_activity" notes {threadId, kind, phase}.
//
//   VerificationInput input{window_label, thread_id, changed_files, round_results, turn_token};
//   VerificationReceipts receipts = co_await run_automatic_verification(host, std::move(input));
//
// The build check runs the command the project's markers call for (tools/round/
// project_check_detection.h) in a new pipe session of the window's terminal, with its input
// closed. It passes when the run completed without an exit code other than 0. Then the render
// check of the project's preview follows (render_check.h), its receipt after the build's. Nothing fails
// towards the caller: a missing chat folder or terminal gives an empty list, a run that could not
// be carried out a failed receipt. A stop of the turn ends the verification at once, stopping the
// check's session; the stopped check leaves no receipt.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/chat_terminal/runs/terminal_event.h"
#include "agent/chat_terminal/runs/terminal_runner.h"
#include "agent/core/agent_tool_host.h"
#include "agent/core/host_turn_events.h"
#include "agent/core/tool_result.h"
#include "agent/side_calls/project_check_detection.h"
#include "agent/side_calls/render_check_receipt.h"
#include "records/description.h"
#include "records/stored/verification_receipts.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::gates {

inline constexpr std::uint64_t kBuildCheckTimeoutMs = 180000;
inline constexpr std::string_view kBuildCheckPassed = "Automatic build check passed.";
inline constexpr std::string_view kBuildCheckFailed = "Automatic build check failed.";

// What the turn loop hands over.
struct VerificationInput {
  std::optional<std::string> window_label;  // none for a turn without a window
  std::string thread_id;
  std::vector<tools::ChangedFileEntry> changed_files;  // one per file change
  std::vector<tools::ToolResult> round_results;  // every tool result of every round, in order
  runtime::CancellationToken cancel;    // the turn's token: a stop ends the verification
};

// A progress note: {threadId, kind ("build_check" or "render_check"), phase ("running", "done"
// or "error")}.
struct VerificationNote {
  std::string thread_id;
  std::string kind;
  std::string phase;
};
const records::RecordDescription<VerificationNote>& describe(records::Tag<VerificationNote>);

VerificationNote verification_note(std::string_view thread_id, std::string_view kind, std::string_view phase);

// Sends the note as "prep_activity" to the window (none: nowhere).
void emit_verification_note(const tools::HostTurnWindows* to, std::string_view thread_id, std::string_view kind,
                            std::string_view phase);

using records::BuildCheckReceipt;

// The receipt of a build check that ran: its exit code (null when none), detail the output tail
// when failed (else ""), text the output tail.
BuildCheckReceipt build_check_receipt(const tools::ProjectCheckCommand& check, const tools::TerminalEvent& event);
// The receipt of a build check that could not be run: status "failed", the failed summary and the
// tail of the error as detail; no exitCode, no text.
BuildCheckReceipt unrun_build_check_receipt(const tools::ProjectCheckCommand& check, std::string_view error);

// Runs the command in `folder` in a new session of the target's terminal and returns the settled
// run's record. Options: the time-out, input closed, long-running and pseudo-terminal both as
// `long_running`. Errors are the runner's (tools::kTerminalRunStopped after a stop).
runtime::Task<Result<tools::TerminalEvent>> run_check_command(runtime::Runtime& runtime,
                                                              tools::TerminalTarget target, std::string command,
                                                              std::filesystem::path folder,
                                                              std::uint64_t timeout_ms, bool long_running,
                                                              runtime::CancellationToken cancel);

// What the checks left: the build check's receipt, then the render check's (each when its check ran
// to a receipt), in the order the checks finished.
struct VerificationReceipts {
  std::optional<BuildCheckReceipt> build;
  std::optional<RenderCheckReceipt> render;
};

// The build and render checks of the project the changed paths belong to.
runtime::Task<VerificationReceipts> run_automatic_verification(const tools::AgentToolHost& host,
                                                              VerificationInput input);

}  // namespace quorvex::gates
