#include "orchestrator/driver/job_release.h"

#include <array>
#include <utility>

#include "paths/brain_paths.h"
#include "support/text.h"

namespace quorvex::orchestrator {
namespace {

struct KeywordReason {
  std::string_view keyword;
  PauseReason reason;
};

constexpr std::array<std::string_view, 6> kProviderCodes = {
    "vantor.provider_start_timeout:", "vantor.stream_idle_timeout:", "vantor.provider_timeout:",
    "vantor.provider_connect:",       "vantor.provider_body:",       "vantor.provider_http:",
};

constexpr std::array<KeywordReason, 13> kKeywordReasons = {{
    {"insufficient", PauseReason::kTokens},
    {"credit", PauseReason::kTokens},
    {"quota", PauseReason::kTokens},
    {"rate limit", PauseReason::kTokens},
    {"error (402 ", PauseReason::kTokens},
    {"error (429 ", PauseReason::kTokens},
    {"openrouter error", PauseReason::kProvider},
    {"timeout", PauseReason::kProvider},
    {"timed out", PauseReason::kProvider},
    {"connection", PauseReason::kProvider},
    {"error (503 ", PauseReason::kProvider},
    {"error (502 ", PauseReason::kProvider},
    {"error (500 ", PauseReason::kProvider},
}};

}  // namespace

std::string_view job_release_status_word(JobReleaseStatus status) {
  switch (status) {
    case JobReleaseStatus::kDone:
      return "done";
    case JobReleaseStatus::kBlocked:
      return "blocked";
    case JobReleaseStatus::kFailed:
      return "failed";
    case JobReleaseStatus::kCancelled:
      return "cancelled";
    case JobReleaseStatus::kPaused:
      return "paused";
  }
  return "failed";
}

std::string_view pause_reason_summary(PauseReason reason) {
  switch (reason) {
    case PauseReason::kUser:
      return "Paused by you.";
    case PauseReason::kTokens:
      return "Paused. Provider credits or token limit.";
    case PauseReason::kProvider:
      return "Paused. Model provider error.";
    case PauseReason::kDisconnect:
      return "Paused. Quorvex disconnected.";
    case PauseReason::kError:
      return "Paused. Recoverable error.";
  }
  return "Paused. Recoverable error.";
}

std::optional<PauseReason> classify_llm_failure(std::string_view error) {
  if (error.starts_with("vantor.credits_required:")) return PauseReason::kTokens;
  if (error.find("house_credits_empty") != std::string_view::npos) return PauseReason::kTokens;
  for (const std::string_view code : kProviderCodes) {
    if (error.starts_with(code)) return PauseReason::kProvider;
  }
  const std::string folded = ascii_lower(error);
  for (const KeywordReason& each : kKeywordReasons) {
    if (folded.find(each.keyword) != std::string::npos) return each.reason;
  }
  return std::nullopt;
}

std::optional<PauseReason> pause_reason_from_tokens(const runtime::CancellationToken& pause,
                                                    const runtime::CancellationToken& abort) {
  if (abort.is_cancelled()) return PauseReason::kDisconnect;
  if (pause.is_cancelled()) return PauseReason::kUser;
  return std::nullopt;
}

bool is_pause_only(const runtime::CancellationToken& pause, const runtime::CancellationToken& abort,
                   const runtime::CancellationToken& cancel) {
  return pause.is_cancelled() && !abort.is_cancelled() && !cancel.is_cancelled();
}

bool has_coding_thread(const OrchestratorSession& session) {
  return session.coding_thread_id && !is_blank(*session.coding_thread_id);
}

JobReleaseRecord ready_to_begin_status(const OrchestratorSession& session, std::uint32_t rounds) {
  JobReleaseRecord record;
  record.status = JobReleaseStatus::kCancelled;
  record.summary = "Task Ready to Begin";
  record.thread_id = session.coding_thread_id;
  record.rounds = rounds;
  return record;
}

Result<JobReleaseRecord> build_job_release_record(const JobReleaseInputs& job, PauseReason reason,
                                                  std::optional<std::string_view> detail) {
  OrchestratorSeal seal = new_orchestrator_seal(job.job_id, job.brief.project_folder, job.brief.outcome_intent,
                                          job.brief.notes_for_coding_agent_supervisor, job.rounds, reason,
                                          job.session, job.prep, job.driver_model);
  seal.pending_flight = job.pending_flight;
  std::filesystem::path base;
  if (!is_blank(job.brief.brain_root)) {
    base = std::filesystem::path(trimmed(job.brief.brain_root));
  } else {
    Result<std::filesystem::path> brain = paths::workspace_brain_data_dir(job.app, job.brief.project_folder);
    if (!brain.ok()) return Err(brain.error());
    base = std::move(brain).value();
  }
  Result<std::filesystem::path> written = write_orchestrator_seal(seal, base);
  if (!written.ok()) return Err(written.error());

  JobReleaseRecord record;
  record.status = JobReleaseStatus::kPaused;
  record.summary = std::string(pause_reason_summary(reason));
  const std::string_view given = detail ? trim_white_space(*detail) : std::string_view();
  if (!given.empty()) {
    record.summary += ' ';
    record.summary += given;
  }
  record.thread_id = job.session.coding_thread_id;
  record.pause_reason = reason;
  record.rounds = job.rounds;
  record.has_seal = true;
  return record;
}

StopDecision stop_release_record(const JobReleaseInputs& job, const runtime::CancellationToken& abort,
                                 const runtime::CancellationToken& cancel) {
  if (abort.is_cancelled() && has_coding_thread(job.session)) {
    Result<JobReleaseRecord> paused = build_job_release_record(job, PauseReason::kDisconnect, std::nullopt);
    if (!paused.ok()) return StopRunError{paused.error()};
    return std::move(paused).value();
  }
  if (cancel.is_cancelled()) return ready_to_begin_status(job.session, job.rounds);
  return std::monostate{};
}

void rearm_pause_tokens(orchestrator::table::PauseGate* gate, orchestrator::table::PauseGateTokens& copies) {
  if (gate == nullptr) return;
  copies.cancel = orchestrator::table::clone_cancel_token(*gate);
  copies.pause = orchestrator::table::clone_pause_token(*gate);
  copies.abort = orchestrator::table::clone_abort_token(*gate);
  copies.halt = orchestrator::table::clone_halt_token(*gate);
}

}  // namespace quorvex::orchestrator
