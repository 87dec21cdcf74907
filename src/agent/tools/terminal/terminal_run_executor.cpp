#include "agent/tools/terminal/terminal_run_executor.h"

#include <filesystem>
#include <utility>

#include "agent/tools/terminal/terminal_outcome_settlement.h"
#include "agent/tools/terminal/terminal_output_condense.h"
#include "paths/cd_resolution.h"
#include "paths/same_path.h"
#include "support/text.h"
#include "terminal/command_rewrites.h"
#include "agent/core/round/unrun_tool_calls.h"
#include "agent/tools/terminal/command_prechecks.h"
#include "agent/tools/terminal/terminal_fire_receipts.h"
#include "agent/tools/terminal/terminal_results.h"

namespace quorvex::tools {

namespace {

namespace fs = std::filesystem;
using tools::CannotCompleteReason;
using tools::TerminalToolResult;

// The folder as text; what cannot be represented becomes the replacement character.
fs::path folder_or(const std::optional<std::string>& folder, const fs::path& fallback) {
  if (!folder || trim_white_space(*folder).empty()) return fallback;
  return fs::path(trimmed(*folder));
}

// What the checks before the run leave: a receipt that ends the call without running, or the
// command and folder to run; and the folder the `cd` steps moved to.
struct Preparation {
  std::optional<TerminalToolResult> answer;
  std::string command;
  std::string folder;
  std::optional<std::string> moved_folder;
};

TerminalToolResult refused(const std::string& call_id, CannotCompleteReason reason,
                           const std::string& command, const std::string& emitted, const std::string& folder,
                           const std::string& diagnosis, const std::string& hint) {
  const tools::TerminalEvent outcome = tools::cannot_complete_outcome(reason, command, fs::path(folder));
  return tools::fire_cannot_complete_receipt(call_id, command, emitted, outcome, diagnosis, hint);
}

// The leading `cd` steps and the checks of the command, in order; the first refusal ends them.
// Reads the file system.
Preparation prepare_terminal_run(const TerminalRunRequest& request) {
  const std::string& emitted = request.command;
  const fs::path working = folder_or(request.shell_folder, fs::path("."));
  const fs::path root = folder_or(request.bound_folder, working);
  Preparation prepared;

  const paths::CdResolution cd = paths::resolve_cd_targets(emitted, working, root);
  if (cd.kind != paths::CdResolution::Kind::Resolved) {
    const paths::CdFailureText failure = paths::render_cd_failure(cd);
    const tools::TerminalEvent outcome =
        tools::cannot_complete_outcome(CannotCompleteReason::UnresolvedCdPrefix, emitted, cd.cwd);
    prepared.answer = tools::fire_cannot_complete_receipt(request.call_id, emitted, emitted, outcome,
                                                          failure.message, failure.hint);
    return prepared;
  }
  if (!paths::is_same_path(cd.cwd, working)) prepared.moved_folder = terminal_folder_text(cd.cwd);
  if (trim_white_space(cd.rest).empty()) {
    prepared.answer = prepared.moved_folder
                          ? tools::fire_cd_receipt(request.call_id, emitted, cd.cwd)
                          : tools::fire_architecture_settled_receipt(request.call_id, cd.cwd);
    return prepared;
  }
  std::string command = terminal::strip_first_segment_pipe(cd.rest);
  std::string folder = terminal_folder_text(cd.cwd);

  const tools::VerifyResolution verify = tools::resolve_verify_command(command, folder, root);
  if (verify.kind == tools::VerifyResolution::Kind::NoTarget) {
    prepared.answer = refused(request.call_id, CannotCompleteReason::NoVerifyTarget, emitted, emitted, folder,
                              verify.message, verify.hint);
    return prepared;
  }
  if (verify.kind == tools::VerifyResolution::Kind::Resolved) {
    command = verify.command;
    folder = verify.folder;
  }

  const struct {
    tools::ManifestCheck (*check)(std::string_view, const fs::path&, const fs::path&);
    CannotCompleteReason reason;
  } manifests[] = {{&tools::check_cargo_manifest, CannotCompleteReason::NoCargoManifest},
                   {&tools::check_node_manifest, CannotCompleteReason::NoNodeManifest}};
  for (const auto& manifest : manifests) {
    const tools::ManifestCheck check = manifest.check(command, folder, root);
    if (check.kind == tools::ManifestCheck::Kind::Refusal) {
      prepared.answer =
          refused(request.call_id, manifest.reason, command, emitted, folder, check.message, check.hint);
      return prepared;
    }
    if (check.kind == tools::ManifestCheck::Kind::RunInFolder) folder = check.folder;
  }

  const tools::TestPathCheck test_path = tools::check_node_command_args(command, folder);
  if (test_path.missing) {
    prepared.answer =
        refused(request.call_id, CannotCompleteReason::MissingTestPath, command, emitted, folder,
                tools::missing_test_path_message(test_path), std::string(tools::kMissingTestPathHint));
    return prepared;
  }
  prepared.command = std::move(command);
  prepared.folder = std::move(folder);
  return prepared;
}

TerminalRunFailure stopped_by_user() { return TerminalRunFailure{std::string(tools::kStoppedByUser), true}; }

}  // namespace

runtime::Task<TerminalRunAnswer> execute_terminal_run(TerminalRunRequest request,
                                                      TerminalSupervision supervision,
                                                      runtime::CancellationToken stop) {
  if (trim_white_space(request.command).empty()) {
    TerminalRunAnswer blank = TerminalRunFailure{std::string(tools::kTerminalRunNeedsCommand)};
    co_return blank;
  }
  auto prepare = [request] { return prepare_terminal_run(request); };
  Preparation prepared = co_await supervision.runtime.run_blocking(std::move(prepare));
  TerminalRunReceipt receipt;
  receipt.moved_folder = std::move(prepared.moved_folder);
  if (prepared.answer) {
    receipt.result = std::move(*prepared.answer);
    co_return receipt;
  }

  const TerminalRunContext context{request.call_id, prepared.command, prepared.folder, request.bound_folder};
  auto run = supervision.runner.run_command(context.final_command, context.final_folder);
  Result<tools::TerminalRunOutcome> ran = co_await std::move(run);
  if (!ran.ok()) {
    TerminalRunAnswer failed = stop.is_cancelled()
                                   ? stopped_by_user()
                                   : TerminalRunFailure{std::string(kTerminalExecuteFailed) + ran.error()};
    co_return failed;
  }

  auto settle = settle_terminal_outcome(std::move(ran).value(), context, supervision);
  SettledTerminalOutcome settled = co_await std::move(settle);
  if (stop.is_cancelled()) {
    // The stop came while the run was supervised: what it left running ends with the call.
    if (!settled.event.session_id.empty() && tools::is_live_terminal_status(settled.event.status)) {
      auto end = supervision.runner.stop_session(settled.event.session_id);
      co_await std::move(end);
    }
    TerminalRunAnswer stopped = stopped_by_user();
    co_return stopped;
  }

  const std::string& emitted = request.command;
  if (settled.verdict == TerminalVerdict::cannot_complete) {
    receipt.result =
        tools::fire_cannot_complete_receipt(request.call_id, context.final_command, emitted, settled.event,
                                            settled.diagnosis, settled.alternative_hint);
    co_return receipt;
  }
  if (!is_large_terminal_output(settled.event)) {
    receipt.result = tools::fire_terminal_run_receipt(request.call_id, context.final_command, emitted,
                                                      settled.event, {}, settled.purpose);
    co_return receipt;
  }
  auto condense = condense_terminal_output(context.final_command, settled.event, supervision.side);
  CondensedTerminalOutput condensed = co_await std::move(condense);
  receipt.result =
      tools::fire_condensed_output_receipt(request.call_id, context.final_command, emitted, settled.event,
                                           condensed.answer, condensed.suggested_next_command);
  co_return receipt;
}

}  // namespace quorvex::tools
