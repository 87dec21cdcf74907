#pragma once
// The desktop side of the Roduzazed: the table of jobs and their wake
// records. Poisoning of either lock is a fatal internal error naming it.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/stored/disk_pulse.h"
#include "support/json.h"
#include "support/named_mutex.h"

namespace quorvex::roduzazed {

// One job of the table (filled in by the job runner).
struct RoduzazedJobEntry {
  std::string job_id;
  std::string kind;    // "lite", ... (empty for a full job)
  std::string status;  // "running", "paused", ...
  std::string outcome_intent;
  std::string summary;
  std::string project_folder;
  std::string run_owner;  // who runs the job ("tolvaris_peer" for a peer's job)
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
  std::optional<records::stored::DiskPulse> disk_pulse;
};

class RoduzazedHostController {
 public:
  RoduzazedHostController() = default;

  NamedMutex<std::map<std::string, RoduzazedJobEntry>> jobs{"roduzazed jobs lock"};
  NamedMutex<std::map<std::string, std::vector<Json>>> wakes{"roduzazed wakes lock"};

  // At an exit request: asks every running job to pause and waits a bounded
  // time for them to stop. Returns at once when no job runs.
  void pause_running_jobs_at_exit();
};

std::shared_ptr<RoduzazedHostController> new_roduzazed_host_controller();

}  // namespace quorvex::roduzazed
