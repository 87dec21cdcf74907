#include "orchestrator/driver/architecture_receipt.h"
#include "orchestrator/records/turn_receipt.h"
#include "orchestrator/run/run_round_step.h"
#include "support/text.h"

namespace quorvex::orchestrator::run {
namespace {

JobReleaseRecord closing_record(const JobRunProgress& progress, JobReleaseStatus status, std::string summary) {
  JobReleaseRecord record;
  record.status = status;
  record.summary = std::move(summary);
  record.thread_id = progress.session.coding_thread_id;
  record.rounds = progress.rounds;
  return record;
}

}  // namespace

RoundStep close_on_done(JobRunProgress& progress, const WakeDecision& decision) {
  if (std::optional<std::string> refusal = close_refusal_for_receipt(progress.session.latest_turn_receipt)) {
    return RunFailure{std::move(*refusal)};
  }
  OrchestratorSession& session = progress.session;
  if (has_failed_automatic_check(session.latest_verification_receipts) &&
      !session.verification_close_challenge_issued) {
    session.verification_close_challenge_issued = true;
    return NextRound{};
  }
  return closing_record(progress, JobReleaseStatus::kDone, decision.summary);
}

RoundStep close_on_blocked(const JobRunProgress& progress, const WakeDecision& decision) {
  JobReleaseRecord record = closing_record(progress, JobReleaseStatus::kBlocked, decision.summary);
  record.blocker = decision.blocker && !is_blank(*decision.blocker) ? *decision.blocker : decision.summary;
  return record;
}

}  // namespace quorvex::orchestrator::run
