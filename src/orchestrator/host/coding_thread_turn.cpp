#include "orchestrator/host/coding_thread_turn.h"

#include <utility>

#include "agent/start/driven_turn.h"
#include "llm/llm_usage.h"
#include "orchestrator/table/job_baselines.h"
#include "records/record_json.h"
#include "records/turn_policy.h"
#include "support/text.h"

namespace quorvex::orchestrator::host {
namespace {

CodingTurnStatus status_of(host_turn::TurnStatus status) {
  switch (status) {
    case host_turn::TurnStatus::Completed:
      return CodingTurnStatus::kOk;
    case host_turn::TurnStatus::Failed:
      return CodingTurnStatus::kFailed;
    case host_turn::TurnStatus::Stopped:
      return CodingTurnStatus::kCancelled;
  }
  return CodingTurnStatus::kFailed;
}

// The turn's receipt as the job keeps it: the written paths and check receipts as its store holds them.
// The usage as a reader of it takes it (the total at least its parts, a cost that is no finite count 0).
TurnReceipt turn_receipt_of(const std::optional<host_turn::SealedTurnReceipt>& sealed) {
  TurnReceipt receipt;
  if (!sealed) return receipt;
  for (const tools::WrittenPath& path : sealed->mutation_receipts) {
    receipt.mutation_receipts.push_back(records::to_json_value(path));
  }
  for (const gates::VerificationReceipt& check : sealed->verification_receipts) {
    receipt.verification_receipts.push_back(records::to_json_value(check));
  }
  const turn::SnakeCaseUsage& usage = sealed->usage;
  receipt.usage = llm::counted_llm_usage(
      {usage.prompt_tokens, usage.completion_tokens, usage.total_tokens, usage.cached_tokens, usage.cost});
  receipt.step_budget_exhausted = sealed->step_budget_exhausted;
  return receipt;
}

}  // namespace

CodingTurnOutcome coding_turn_outcome(const host_turn::TurnOutcome& outcome) {
  CodingTurnOutcome coding;
  coding.status = status_of(outcome.status);
  coding.turn_id = outcome.turn_id;
  coding.error = outcome.error;
  coding.receipt = turn_receipt_of(outcome.turn_receipt);
  coding.reply = outcome.assistant_text;
  coding.thread_id = outcome.thread_id;
  coding.current_versions_content = outcome.current_versions_content;
  coding.current_versions_deposit = outcome.current_versions;
  coding.tree_stood = outcome.tree_stood;
  return coding;
}

runtime::Task<Result<CodingTurnOutcome>> run_coding_thread_turn(const OrchestratorHostServices& services,
                                                                CodingThreadTurn turn) {
  const turn::HostTurnDispatch& dispatch = services.windows.dispatch;
  const std::string job_id = trimmed(turn.job_id);
  const std::string thread_id = trimmed(turn.thread_id);
  std::string message = trimmed(turn.message);
  if (thread_id.empty()) co_return Result<CodingTurnOutcome>(Err(kCodingThreadRequired));
  if (message.empty()) co_return Result<CodingTurnOutcome>(Err(kCodingTextRequired));

  // The turn talks to the job's window: its feed, notices and requests go there.
  start::DrivenTurn driven;
  driven.job_id = job_id;
  driven.thread_id = thread_id;
  driven.text = std::move(message);
  driven.llm = std::move(turn.settings);
  driven.cancel = std::move(turn.cancel);
  driven.policy = records::orchestrator_turn_policy(trimmed(turn.lane).empty() ? "" : ascii_lower(trimmed(turn.lane)));
  driven.current_versions_deposit = std::move(turn.deposit);
  start::TurnLaunch launch = start::driven_turn_launch(dispatch.routing(), std::move(driven));

  Result<host_turn::TurnOutcome> ran = co_await services.starter.run(services.turn_services, std::move(launch));
  if (!ran.ok()) co_return Result<CodingTurnOutcome>(Err(ran.error()));
  if (ran->status == host_turn::TurnStatus::Completed && services.controller) {
    co_await orchestrator::table::refresh_job_disk_pulse(
        services.runtime, orchestrator::table::ControllerContext{*services.controller, services.windows.events, services.stores.get()},
        job_id);
  }
  co_return Result<CodingTurnOutcome>(coding_turn_outcome(*ran));
}

}  // namespace quorvex::orchestrator::host
