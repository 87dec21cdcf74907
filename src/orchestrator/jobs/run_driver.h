#pragma once
// The body of the task that runs one Roduzazed job on the desktop: the job handed to the run loop,
// its outcome released through the host door, settled in the controller's table and announced to
// the window as `vantor://roduzazed-finished`. It is the one place a run's outcome becomes the
// job's final state; nothing of a failure reaches whoever spawned it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "llm/provider_settings.h"
#include "orchestrator/driver/job_release.h"
#include "orchestrator/host/host_backend.h"
#include "orchestrator/host/orchestrator_host_services.h"
#include "orchestrator/records/brief_records.h"
#include "orchestrator/records/orchestrator_seal.h"
#include "orchestrator/run/fresh_start_hook.h"
#include "orchestrator/table/pause_gate.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::orchestrator::jobs {

struct JobDriverInputs {
  std::shared_ptr<const host::OrchestratorHostServices> services;
  std::string job_id;
  OrchestratorBrief brief;
  llm::RoduzazedLlmSettings settings;
  std::optional<OrchestratorSeal> resume;     // a resumed job: the seal it continues from
  std::optional<run::FreshStartHook> hook;  // a fresh job: the host's mise-en-place preparation
  orchestrator::table::LiveJobRegistration live;      // the job's tokens and pause gate
};

runtime::Task<void> orchestrator_job_driver(JobDriverInputs inputs);

// The settlement of a run's outcome: what the controller and the finished event carry.
struct JobSettlement {
  std::string status;
  std::string summary;
  std::optional<std::string> blocker;
  std::optional<std::string> thread_id;
  std::optional<std::string> pause_reason;
  std::uint32_t rounds = 0;
  bool has_seal = false;
};
// A failure text T settles as "failed" with "Roduzazed failed: " T; a record with its own fields.
JobSettlement settle_run_outcome(const Result<JobReleaseRecord>& outcome);
// What the host's release receives: a failure's bare text as summary, rounds 0.
host::JobCompletion completion_of(const Result<JobReleaseRecord>& outcome);

}  // namespace quorvex::orchestrator::jobs
