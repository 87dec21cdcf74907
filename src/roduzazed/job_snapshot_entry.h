#pragma once
// One job of the Roduzazed job snapshot the window lists, made from a record of the controller's job table.

#include <cstdint>
#include <optional>
#include <string>

#include "records/description.h"
#include "records/stored/disk_pulse.h"
#include "roduzazed/roduzazed_host_controller.h"
#include "support/json.h"

namespace quorvex::roduzazed {

// The job's token use, summed from its wake records by the snapshot: the five counts, then the cost
// (written as null when it is not finite).
struct RoduzazedJobUsage {
  std::uint32_t prompt_tokens = 0;
  std::uint32_t completion_tokens = 0;
  std::uint32_t total_tokens = 0;
  std::uint32_t cached_tokens = 0;
  std::uint32_t wake_count = 0;
  double cost = 0;
};
const records::RecordDescription<RoduzazedJobUsage>& describe(records::Tag<RoduzazedJobUsage>);

struct RoduzazedJobSnapshotEntry {
  std::string id;
  std::string status;
  std::string outcome_intent;
  std::string summary;
  std::string project_folder;
  std::string run_owner;
  std::string kind;  // "full" for a job of no kind
  std::string briefing;
  std::string handback_trigger;
  std::string receipt_must_contain;
  std::string receipt_path;
  std::optional<std::string> live_actor;
  std::optional<std::string> thread_id;
  std::optional<std::string> thread_id_b;
  std::optional<std::string> blocker;
  std::optional<std::string> pause_reason;
  std::uint32_t rounds = 0;
  std::int64_t started_at_ms = 0;
  std::optional<std::int64_t> finished_at_ms;
  bool has_seal = false;
  records::stored::DiskPulse disk_pulse;
  RoduzazedJobUsage usage;
};
const records::RecordDescription<RoduzazedJobSnapshotEntry>& describe(
    records::Tag<RoduzazedJobSnapshotEntry>);

// Every field copied; the kind "full" when the record's is blank (else as it is, untrimmed); a disk
// pulse of zeros when the record has none; usage at zero.
RoduzazedJobSnapshotEntry job_snapshot_entry(const RoduzazedJobEntry& job);

// The entry's compact text: members in field order; `briefing`, `handbackTrigger`,
// `receiptMustContain` and `receiptPath` left out when empty, the optional members when absent.
std::string job_snapshot_entry_text(const RoduzazedJobSnapshotEntry& entry);
// The same members as an in-memory value (its keys in byte order).
Json job_snapshot_entry_json(const RoduzazedJobSnapshotEntry& entry);

}  // namespace quorvex::roduzazed
