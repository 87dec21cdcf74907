#pragma once
// How a Roduzazed run ends or stops for a later resume: the pause reason of a failed model call, the
// reading of the run's cancellation tokens, and the release records the run hands the host (the
// cancelled "Task Ready to Begin" record and the paused record that comes with a written seal).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "orchestrator/table/pause_gate.h"
#include "orchestrator/records/brief_records.h"
#include "orchestrator/records/pending_flight.h"
#include "orchestrator/records/prep_receipt.h"
#include "orchestrator/records/orchestrator_seal.h"
#include "orchestrator/records/session_record.h"
#include "ports/app_paths.h"
#include "runtime/cancellation.h"
#include "support/result.h"

namespace quorvex::orchestrator {

enum class JobReleaseStatus : std::uint8_t { kDone, kBlocked, kFailed, kCancelled, kPaused };

// "done", "blocked", "failed", "cancelled", "paused".
std::string_view job_release_status_word(JobReleaseStatus status);

struct JobReleaseRecord {
  JobReleaseStatus status = JobReleaseStatus::kDone;
  std::string summary;
  std::optional<std::string> blocker;
  std::optional<std::string> thread_id;
  std::optional<PauseReason> pause_reason;  // paused records only
  std::uint32_t rounds = 0;
  bool has_seal = false;
  bool operator==(const JobReleaseRecord&) const = default;
};

// The one-line summary a paused record carries for the reason.
std::string_view pause_reason_summary(PauseReason reason);

// The pause reason of a failed model call's error text, or none when it does not pause the job.
std::optional<PauseReason> classify_llm_failure(std::string_view error);

// "disconnect" for an abort, else "user" for a pause, else none.
std::optional<PauseReason> pause_reason_from_tokens(const runtime::CancellationToken& pause,
                                                    const runtime::CancellationToken& abort);
bool is_pause_only(const runtime::CancellationToken& pause, const runtime::CancellationToken& abort,
                   const runtime::CancellationToken& cancel);

// The session's coding thread A is present and not blank.
bool has_coding_thread(const OrchestratorSession& session);

// The cancelled record of a run that stops before it began its work.
JobReleaseRecord ready_to_begin_status(const OrchestratorSession& session, std::uint32_t rounds);

// What a job's release needs of it.
struct JobReleaseInputs {
  std::string_view job_id;
  const OrchestratorBrief& brief;
  std::string_view driver_model;
  const OrchestratorSession& session;
  const PrepReceipt& prep;
  std::uint32_t rounds = 0;
  const std::optional<PendingFlight>& pending_flight;
  const ports::AppPaths& app;  // where the workspace brain folder is when the brief names none
};

// Writes the pause seal into the job's brain folder and gives the paused record, or the error of the
// write (no record then).
Result<JobReleaseRecord> build_job_release_record(const JobReleaseInputs& job, PauseReason reason,
                                                  std::optional<std::string_view> detail);

// A stop of the run: its release record, the seal's write error, or nothing (the run goes on).
struct StopRunError {
  std::string message;
};
using StopDecision = std::variant<std::monostate, JobReleaseRecord, StopRunError>;
StopDecision stop_release_record(const JobReleaseInputs& job, const runtime::CancellationToken& abort,
                                 const runtime::CancellationToken& cancel);

// The run's copies of its gate's tokens, refreshed after a resume (a resume renews pause and halt).
void rearm_pause_tokens(orchestrator::table::PauseGate* gate, orchestrator::table::PauseGateTokens& copies);

}  // namespace quorvex::orchestrator
