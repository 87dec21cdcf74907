#pragma once
// What one run of a Roduzazed job carries from step to step: the job's fixed inputs (its id, brief,
// settings, host door, wake recorder and pause gate with the run's copies of its tokens) and the
// state its rounds change (session, preparation receipt, round count, pending flight). The release
// inputs of a pause seal are made from both.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "llm/provider_settings.h"
#include "orchestrator/driver/job_release.h"
#include "orchestrator/host/host_backend.h"
#include "orchestrator/records/brief_records.h"
#include "orchestrator/records/pending_flight.h"
#include "orchestrator/records/prep_receipt.h"
#include "orchestrator/records/session_record.h"
#include "orchestrator/run/wake/wake_turn.h"
#include "orchestrator/table/pause_gate.h"

namespace quorvex::orchestrator::run {

// The job's fixed inputs, owned by the run for its whole life.
struct JobRunJob {
  std::string job_id;
  host::HostBackend host;
  WakeRecorder record_wake;
  llm::RoduzazedLlmSettings settings;
  host::ProviderSettingsArg provider;  // what the host operations are given
  OrchestratorBrief brief;
  std::optional<orchestrator::table::LivePauseGate> gate;  // none: a run without a gate
  orchestrator::table::PauseGateTokens tokens;             // the run's copies, renewed from the gate
  // The driver's message texts from wake to wake, shared by the run loop's wakes and the lookahead wakes.
  std::shared_ptr<DriverWireKeep> wire_keep = std::make_shared<DriverWireKeep>();
  // The wakes' workspace map while the folder stands, shared as the texts are; a coding turn that may have
  // changed the folder drops it.
  std::shared_ptr<host::WakeMapKeep> map_keep = std::make_shared<host::WakeMapKeep>();

  // Replaces the run's tokens by the gate's current ones (a resume renews pause and halt).
  void renew_tokens() { rearm_pause_tokens(gate ? gate->gate.get() : nullptr, tokens); }
  bool pause_only() const { return is_pause_only(tokens.pause, tokens.abort, tokens.cancel); }
};

// What the rounds change.
struct JobRunProgress {
  OrchestratorSession session;
  PrepReceipt prep;
  std::uint32_t rounds = 0;
  std::optional<PendingFlight> pending_flight;
};

// The pause seal's inputs for the run as it stands, with a round count and the flight to seal.
inline JobReleaseInputs release_inputs(const JobRunJob& job, const JobRunProgress& progress, std::uint32_t rounds,
                                       const std::optional<PendingFlight>& flight) {
  return JobReleaseInputs{job.job_id, job.brief, job.settings.model, progress.session, progress.prep, rounds, flight,
                          job.host.services().paths};
}

// The job's provider settings as the host operations take them: the brief's model overlay when it
// has one, else the ones the job's LLM settings give.
host::ProviderSettingsArg job_provider_settings(const OrchestratorBrief& brief, const llm::RoduzazedLlmSettings& settings);

}  // namespace quorvex::orchestrator::run
