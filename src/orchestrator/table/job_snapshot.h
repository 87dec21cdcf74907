#pragma once
// The Roduzazed job snapshot the windows list: the payload of `vantor://roduzazed-changed` and the
// answer of `vantor_roduzazed_snapshot`. Keys `runningCount`, then `jobs`.

#include <cstdint>
#include <string>
#include <vector>

#include "orchestrator/table/job_snapshot_entry.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "records/description.h"
#include "support/json.h"

namespace quorvex::orchestrator::table {

struct OrchestratorSnapshot {
  std::uint32_t running_count = 0;  // live jobs that are not Lite
  std::vector<OrchestratorJobSnapshotEntry> jobs;
};
const records::RecordDescription<OrchestratorSnapshot>& describe(records::Tag<OrchestratorSnapshot>);

// The table as it is now: the records copied under the jobs lock, then each job's wakes (one job
// at a time under the wakes lock) summed into its usage. Live jobs first, then paused ones, each
// newest start first; then the rest, newest finish (or start) first; every sort stable.
OrchestratorSnapshot take_orchestrator_snapshot(OrchestratorHostController& controller);

// The compact text in field order (for a command's answer).
std::string orchestrator_snapshot_text(const OrchestratorSnapshot& snapshot);
Json orchestrator_snapshot_json(const OrchestratorSnapshot& snapshot);

}  // namespace quorvex::orchestrator::table
