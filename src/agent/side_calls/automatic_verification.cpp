#include "agent/side_calls/automatic_verification.h"

#include <system_error>
#include <utility>

#include "agent/dispatch/execute_agent_tool.h"
#include "agent/side_calls/render_check.h"
#include "agent/side_calls/verification_output.h"
#include "agent/core/host_turn_events.h"
#include "records/record_json.h"
#include "workspace/tool_path_resolution.h"

namespace quorvex::gates {

namespace {

constexpr std::string_view kBuildCheckNote = "build_check";

BuildCheckReceipt check_receipt_head(const tools::ProjectCheckCommand& check, bool passed) {
  BuildCheckReceipt receipt;
  receipt.status = passed ? "passed" : "failed";
  receipt.command = check.command;
  receipt.label = check.label;
  receipt.ecosystem = check.kind;
  receipt.cwd = check.cwd;
  receipt.summary = std::string(passed ? kBuildCheckPassed : kBuildCheckFailed);
  return receipt;
}

// The chat's bound folder when it is an existing folder.
std::optional<std::filesystem::path> verification_root(const tools::AgentToolHost& host,
                                                       const std::string& thread_id) {
  if (!host.lanes) return std::nullopt;
  auto binding = workspace::require_chat_binding(*host.lanes, thread_id);
  if (!binding.ok()) return std::nullopt;
  std::filesystem::path root(binding->main.folder);
  std::error_code error;
  if (!std::filesystem::is_directory(root, error)) return std::nullopt;
  return root;
}

}  // namespace

const records::RecordDescription<VerificationNote>& describe(records::Tag<VerificationNote>) {
  using R = VerificationNote;
  static const auto description = records::RecordDescription<R>("VerificationNote")
                                      .required("threadId", &R::thread_id)
                                      .required("kind", &R::kind)
                                      .required("phase", &R::phase);
  return description;
}

VerificationNote verification_note(std::string_view thread_id, std::string_view kind, std::string_view phase) {
  return VerificationNote{std::string(thread_id), std::string(kind), std::string(phase)};
}

void emit_verification_note(const tools::HostTurnWindows* to, std::string_view thread_id, std::string_view kind,
                            std::string_view phase) {
  tools::emit_prep_activity(to, records::to_json_value(verification_note(thread_id, kind, phase)));
}

BuildCheckReceipt build_check_receipt(const tools::ProjectCheckCommand& check, const tools::TerminalEvent& event) {
  const bool passed = tools::terminal_receipt_succeeded(event);
  const std::string tail = tools::output_tail(event.recent_output);
  BuildCheckReceipt receipt = check_receipt_head(check, passed);
  receipt.exit_code.emplace(event.exit_code);
  receipt.detail = passed ? std::string() : tail;
  receipt.text = tail;
  return receipt;
}

BuildCheckReceipt unrun_build_check_receipt(const tools::ProjectCheckCommand& check, std::string_view error) {
  BuildCheckReceipt receipt = check_receipt_head(check, false);
  receipt.detail = tools::output_tail(error);
  return receipt;
}

runtime::Task<Result<tools::TerminalEvent>> run_check_command(runtime::Runtime& runtime,
                                                              tools::TerminalTarget target, std::string command,
                                                              std::filesystem::path folder,
                                                              std::uint64_t timeout_ms, bool long_running,
                                                              runtime::CancellationToken cancel) {
  terminal::TerminalLaunchOptions options;
  options.timeout_ms = timeout_ms;
  options.stdin_open = false;
  options.long_running = long_running;
  options.use_pty = long_running;
  options.origin = terminal::SessionOrigin::app;  // the app's own check, never offered to the model
  Result<tools::TerminalRunOutcome> run = co_await tools::emit_terminal_events(
      runtime, std::move(target), std::move(command), folder.string(), options, {}, std::move(cancel));
  if (!run.ok()) co_return Err(run.error());
  co_return std::move(run->event);
}

runtime::Task<VerificationReceipts> run_automatic_verification(const tools::AgentToolHost& host,
                                                              VerificationInput input) {
  VerificationReceipts receipts;
  if (input.cancel.is_cancelled()) co_return receipts;
  const std::vector<std::string> changed = tools::collect_entry_paths(input.changed_files);
  if (changed.empty()) co_return receipts;
  const std::optional<std::filesystem::path> root = verification_root(host, input.thread_id);
  if (!root) co_return receipts;
  std::optional<tools::TerminalTarget> target =
      dispatch::terminal_target_for_window(host, input.window_label.value_or(""), input.thread_id);
  if (!target) co_return receipts;

  std::optional<tools::HostTurnWindows> windows;
  if (host.events && host.windows) windows.emplace(tools::HostTurnWindows{*host.events, *host.windows, host.dispatch});
  const tools::HostTurnWindows* notes = windows ? &*windows : nullptr;

  // The build check.
  auto detect = [folder = *root, changed] { return tools::detect_build_command(folder, changed); };
  std::optional<tools::ProjectCheckCommand> check = co_await host.runtime.run_blocking(std::move(detect));
  if (check && !input.cancel.is_cancelled()) {
    emit_verification_note(notes, input.thread_id, kBuildCheckNote, "running");
    Result<tools::TerminalEvent> run = co_await run_check_command(host.runtime, *target, check->command,
                                                                  check->folder, kBuildCheckTimeoutMs,
                                                                  /*long_running=*/false, input.cancel);
    if (run.ok()) {
      const bool passed = tools::terminal_receipt_succeeded(*run);
      emit_verification_note(notes, input.thread_id, kBuildCheckNote, passed ? "done" : "error");
      receipts.build = build_check_receipt(*check, *run);
    } else {
      // A stopped check only closes its note: the verification ends with it.
      emit_verification_note(notes, input.thread_id, kBuildCheckNote, "error");
      if (run.error() == tools::kTerminalRunStopped || input.cancel.is_cancelled()) co_return receipts;
      receipts.build = unrun_build_check_receipt(*check, run.error());
    }
  }
  // The render check of the project's preview, its receipt after the build's.
  if (input.cancel.is_cancelled()) co_return receipts;
  RenderCheckRun render{input.thread_id, *root, changed, input.round_results, *target, notes, input.cancel};
  receipts.render = co_await run_render_verification(host, std::move(render));
  co_return receipts;
}

}  // namespace quorvex::gates
