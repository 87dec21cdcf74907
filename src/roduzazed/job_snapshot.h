#pragma once
// The Roduzazed job snapshot the windows list: the payload of `vantor://roduzazed-changed` and the
// answer of `vantor_roduzazed_snapshot`. Keys `runningCount`, then `jobs`.

#include <cstdint>
#include <string>
#include <vector>

#include "records/description.h"
#include "roduzazed/job_snapshot_entry.h"
#include "roduzazed/roduzazed_host_controller.h"
#include "support/json.h"

namespace quorvex::roduzazed {

struct RoduzazedSnapshot {
  std::uint32_t running_count = 0;  // live jobs that are not Lite
  std::vector<RoduzazedJobSnapshotEntry> jobs;
};
const records::RecordDescription<RoduzazedSnapshot>& describe(records::Tag<RoduzazedSnapshot>);

// The table as it is now: the records copied under the jobs lock, then each job's wakes (one job
// at a time under the wakes lock) summed into its usage. Live jobs first, then paused ones, each
// newest start first; then the rest, newest finish (or start) first; every sort stable.
RoduzazedSnapshot take_roduzazed_snapshot(RoduzazedHostController& controller);

// The compact text in field order (for a command's answer).
std::string roduzazed_snapshot_text(const RoduzazedSnapshot& snapshot);
Json roduzazed_snapshot_json(const RoduzazedSnapshot& snapshot);

}  // namespace quorvex::roduzazed
