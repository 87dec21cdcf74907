#pragma once
// One job of the Roduzazed job snapshot the window lists, made from a record of the controller's job table.

#include <cstdint>
#include <optional>
#include <string>

#include "orchestrator/table/orchestrator_host_controller.h"
#include "records/description.h"
#include "records/stored/disk_pulse.h"
#include "support/json.h"

namespace quorvex::orchestrator::table {

// The job's token use, summed from its wake records by the snapshot: the five counts, then the cost
// (written as null when it is not finite).
struct OrchestratorJobUsage {
  std::uint32_t prompt_tokens = 0;
  std::uint32_t completion_tokens = 0;
  std::uint32_t total_tokens = 0;
  std::uint32_t cached_tokens = 0;
  std::uint32_t wake_count = 0;
  double cost = 0;
};
const records::RecordDescription<OrchestratorJobUsage>& describe(records::Tag<OrchestratorJobUsage>);

// The job's state as the table keeps it (the kind aside), under its id, with its disk pulse and usage.
struct OrchestratorJobSnapshotEntry : JobState {
  std::string id;
  records::stored::DiskPulse disk_pulse;
  OrchestratorJobUsage usage;
};
const records::RecordDescription<OrchestratorJobSnapshotEntry>& describe(
    records::Tag<OrchestratorJobSnapshotEntry>);

// Every field copied; the kind "full" when the record's is blank (else as it is, untrimmed); a disk
// pulse of zeros when the record has none; usage at zero.
OrchestratorJobSnapshotEntry job_snapshot_entry(const OrchestratorJobEntry& job);

// The entry's compact text: members in field order; `briefing`, `handbackTrigger`,
// `receiptMustContain` and `receiptPath` left out when empty, the optional members when absent.
std::string job_snapshot_entry_text(const OrchestratorJobSnapshotEntry& entry);
// The same members as an in-memory value (its keys in byte order).
Json job_snapshot_entry_json(const OrchestratorJobSnapshotEntry& entry);

}  // namespace quorvex::orchestrator::table
