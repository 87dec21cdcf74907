#pragma once
// One wake turn of a Roduzazed job: the folder tree minted, the driver messages built, then rounds
// of the driver model with the driver's tools until its tool calls make one orchestration decision:
// hand the coding agent a task, or close the job as done or blocked.
//
//   Result<WakeDecision> decision = co_await orchestrator_wake_turn(inputs);
//
// A failure text ends the wake; its rounds' and decision's texts begin with
// "Roduzazed decision failed: ", its start's name the step. Every round outcome files a wake record
// through the inputs' recorder.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "llm/provider_settings.h"
#include "orchestrator/host/host_backend.h"
#include "orchestrator/records/brief_records.h"
#include "orchestrator/records/pending_flight.h"
#include "orchestrator/records/prep_receipt.h"
#include "orchestrator/records/session_record.h"
#include "orchestrator/run/wake/driver_wire_keep.h"
#include "orchestrator/table/wake_record.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::orchestrator::run {

// Where a wake files its records: the controller's record_orchestrator_wake when the run loop calls the
// wake itself, a list of its own for the lookahead wake.
using WakeRecorder = std::function<void(orchestrator::table::WakeRecord)>;

// What one wake turn hands the run loop.
struct WakeDecision {
  std::string action;                    // "message", "done" or "blocked"
  std::vector<PendingHandoff> handoffs;  // one for "message", none otherwise
  std::string summary;                   // the close call's, empty for "message"
  std::optional<std::string> message;    // the hand-off text for "message"
  std::optional<std::string> blocker;    // a non-blank blocker of "blocked"
};

// The session and the preparation receipt are lent for change; everything else is read.
struct WakeTurnInputs {
  std::string job_id;
  std::uint32_t round = 1;  // the run's round count including this wake
  llm::RoduzazedLlmSettings settings;
  const OrchestratorBrief& brief;
  OrchestratorSession& session;
  PrepReceipt& prep;
  host::HostBackend host;
  runtime::CancellationToken halt;
  WakeRecorder record_wake;
  std::shared_ptr<DriverWireKeep> wire_keep;  // none: the wake writes every text of its messages
  std::shared_ptr<host::WakeMapKeep> map_keep;  // none: the wake mints its folder tree anew
};

runtime::Task<Result<WakeDecision>> orchestrator_wake_turn(WakeTurnInputs inputs);

}  // namespace quorvex::orchestrator::run
