#pragma once
// The desktop's table of Roduzazed jobs: each job's record, its wake list, the file baselines taken
// when it started, its run task and its pause gate. Every map has its own named lock and no
// operation holds two at once or holds one across an emit, a folder scan or a wait. A poisoned lock
// cannot happen with these mutexes; the names stay for the fatal reports of the ones that can fail.
//
// Every change of the table is announced to all windows as `vantor://roduzazed-changed` with the
// snapshot; a wake filed is announced as `vantor://roduzazed-wake`.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brain/history_stores.h"
#include "ports/event_sink.h"
#include "records/stored/disk_pulse.h"
#include "roduzazed/pause_gate.h"
#include "roduzazed/wake_record.h"
#include "runtime/cancellation.h"
#include "support/json.h"
#include "support/named_mutex.h"

namespace quorvex::roduzazed {

inline constexpr const char* kRoduzazedChangedEvent = "vantor://roduzazed-changed";
inline constexpr const char* kRoduzazedWakeEvent = "vantor://roduzazed-wake";
inline constexpr const char* kRoduzazedFinishedEvent = "vantor://roduzazed-finished";

// One job of the table.
struct RoduzazedJobEntry {
  std::string job_id;
  std::string kind;    // "full", "lite" or "design"
  std::string status;  // "running", "paused", "cancelling"; final: "done", "failed", "blocked", "cancelled", "paused"
  std::string outcome_intent;
  std::string summary;
  std::string project_folder;
  std::string run_owner;  // "vantor_host", or "tolvaris_peer" for a peer's job
  std::optional<std::string> window_label;  // kept here, not in the snapshot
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

// A file of a job's baselines: what the file held when the job started.
using FileBaselines = std::map<std::string, std::string>;  // relative path -> content digest or text

// The handle of a job's run task: cancelling it aborts the task at its next await.
struct RunTaskHandle {
  runtime::CancellationToken abort;
};

class RoduzazedHostController {
 public:
  RoduzazedHostController() = default;

  NamedMutex<std::map<std::string, RoduzazedJobEntry>> jobs{"roduzazed jobs lock"};
  NamedMutex<std::map<std::string, RunTaskHandle>> handles{"roduzazed handles lock"};
  NamedMutex<std::map<std::string, FileBaselines>> baselines{"roduzazed baselines lock"};
  NamedMutex<std::map<std::string, std::vector<WakeRecord>>> wakes{"roduzazed wakes lock"};
  LivePauseGates gates{"roduzazed live jobs lock"};

  // At an exit request: stops every job's pause gate and waits a bounded time (about 1.8 s) for
  // the live jobs to wind down. Returns at once when no job runs.
  void pause_running_jobs_at_exit();
};

std::shared_ptr<RoduzazedHostController> new_roduzazed_host_controller();

// What the controller's operations announce through, and where the coding threads are stamped.
struct ControllerContext {
  RoduzazedHostController& controller;
  ports::EventSink& events;
  brain::HistoryStores* stores = nullptr;  // none: stamping is skipped
};

// ---- Reading the table -------------------------------------------------------------------------
std::optional<std::string> roduzazed_job_thread_id(RoduzazedHostController& controller, std::string_view job_id);
std::optional<std::string> roduzazed_job_thread_id_b(RoduzazedHostController& controller, std::string_view job_id);
std::optional<std::string> roduzazed_job_window_label(RoduzazedHostController& controller, std::string_view job_id);
// The job's outcome intent and project folder; two empty texts for an unknown job.
std::pair<std::string, std::string> roduzazed_job_intent_and_folder(RoduzazedHostController& controller,
                                                                    std::string_view job_id);
std::vector<WakeRecord> roduzazed_job_wakes(RoduzazedHostController& controller, std::string_view job_id);
std::optional<records::stored::DiskPulse> roduzazed_job_disk_pulse(RoduzazedHostController& controller,
                                                                   std::string_view job_id);
// {runningCount, jobs}: every record with its wakes' usage summed.
Json snapshot_roduzazed_jobs(RoduzazedHostController& controller);

// ---- Changing it ----------------------------------------------------------------------------------
void emit_roduzazed_changed(const ControllerContext& context);
// Files the record in its job's wake list (the same wake id replaces) and announces it.
void record_roduzazed_wake(const ControllerContext& context, WakeRecord record);

struct JobRegistration {
  std::string job_id;
  std::string outcome_intent;
  std::string project_folder;
  std::optional<std::string> window_label;
  std::string run_owner;
  std::string mode;  // "lite", "design", else a full job
};
void register_roduzazed_job(const ControllerContext& context, const JobRegistration& job);
void set_roduzazed_job_threads(const ControllerContext& context, std::string_view job_id, std::string_view thread_a,
                               std::string_view thread_b);
void attach_roduzazed_job_thread(const ControllerContext& context, std::string_view job_id,
                                 std::string_view thread_id);

struct JobFinish {
  std::string status;
  std::string summary;
  std::optional<std::string> blocker;
  std::optional<std::string> thread_id;
  std::uint32_t rounds = 0;
};
// Settles the job (a cancelled job stays cancelled), announces it, then removes its record,
// baselines, Lite state and pause gate. Whether the job was found.
bool finish_roduzazed_job(const ControllerContext& context, std::string_view job_id, const JobFinish& finish);

void store_job_baselines(RoduzazedHostController& controller, std::string_view job_id, FileBaselines baselines);
// The job's run task: filing under an id that has one drops (detaches) the older handle.
void file_roduzazed_job_task(RoduzazedHostController& controller, std::string_view job_id, RunTaskHandle handle);
// Takes the job's run-task handle out and aborts its task.
void abort_roduzazed_job_task(RoduzazedHostController& controller, std::string_view job_id);

}  // namespace quorvex::roduzazed
