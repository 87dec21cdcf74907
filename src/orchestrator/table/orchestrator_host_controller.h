#pragma once
// The desktop's table of Roduzazed jobs: each job's record, its wake list, the file baselines taken
// when it started, its run task and its pause gate. Every map has its own named lock and no
// operation holds two at once or holds one across an emit, a folder scan or a wait. A poisoned lock
// cannot happen with these mutexes; the names stay for the fatal reports of the ones that can fail.
//
// Every change of the table is announced to all windows as `vantor://roduzazed-changed` with the
// snapshot; a wake filed is announced as `vantor://roduzazed-wake`.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brain/history_stores.h"
#include "orchestrator/table/pause_gate.h"
#include "orchestrator/table/wake_record.h"
#include "ports/app_paths.h"
#include "ports/event_sink.h"
#include "ports/windows.h"
#include "records/job_kill_target.h"
#include "records/stored/disk_pulse.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/named_mutex.h"
#include "support/result.h"
#include "workspace/file_map.h"

namespace quorvex::orchestrator::table {

inline constexpr const char* kOrchestratorChangedEvent = "vantor://roduzazed-changed";
inline constexpr const char* kOrchestratorWakeEvent = "vantor://roduzazed-wake";
inline constexpr const char* kOrchestratorFinishedEvent = "vantor://roduzazed-finished";

// What the table keeps of a job and its snapshot entry shows as it is.
struct JobState {
  std::string kind;    // "full", "lite" or "design"
  std::string status;  // "running", "paused", "cancelling"; final: "done", "failed", "blocked", "cancelled", "paused"
  std::string outcome_intent;
  std::string summary;
  std::string project_folder;
  std::string run_owner;  // "vantor_host", or "tolvaris_peer" for a peer's job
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
};

// One job of the table.
struct OrchestratorJobEntry : JobState {
  std::string job_id;
  std::optional<std::string> window_label;  // kept here, not in the snapshot
  std::optional<records::stored::DiskPulse> disk_pulse;
};

// A job's baselines: the text files of its folder as they were when the job started or resumed.
using FileBaselines = workspace::FileMap;  // "/<relative path>" -> the file's text

// The handle of a job's run task, filed while the task runs; an abort cancels its token. The run
// itself is never torn down mid-await: it ends at its next checkpoint through its pause gate's
// tokens, which whoever aborts it has stopped first.
struct RunTaskHandle {
  runtime::CancellationToken abort;
};

// The interjections a user made into a running Lite job: each item is an interjection's turn and
// its reply (none while pending); the signal wakes the job when one is answered, when the interrupt
// is asked for and when the state is cleared; the interrupt asks the running step to stop.
struct LiteInterjectItem {
  std::string turn_id;
  std::optional<std::string> reply;
};
struct LiteInterjectState {
  std::vector<LiteInterjectItem> queue;
  std::shared_ptr<PauseGateNotifier> signal = std::make_shared<PauseGateNotifier>();
  bool interrupt = false;
};

class OrchestratorHostController {
 public:
  OrchestratorHostController() = default;

  NamedMutex<std::map<std::string, OrchestratorJobEntry>> jobs{"roduzazed jobs lock"};
  NamedMutex<std::map<std::string, RunTaskHandle>> handles{"roduzazed handles lock"};
  NamedMutex<std::map<std::string, FileBaselines>> baselines{"roduzazed baselines lock"};
  // What each job's last disk pulse read of its folder, for the next pulse; taken out while one runs.
  NamedMutex<std::map<std::string, std::unique_ptr<workspace::FileTextKeep>>> pulse_reads{"roduzazed pulse reads lock"};
  NamedMutex<std::map<std::string, std::vector<WakeRecord>>> wakes{"roduzazed wakes lock"};
  LivePauseGates gates{"roduzazed live jobs lock"};
  NamedMutex<std::map<std::string, LiteInterjectState>> lite_interjects{"roduzazed lite interject lock"};
  // The writes of the jobs' records to their coding threads, one at a time in the order they were
  // asked for (made on the runtime's blocking pool when first needed).
  NamedMutex<std::optional<runtime::SerialExecutor>> run_record_writes{"roduzazed run record lock"};

  // What stops the live host turns of jobs in their windows: (job ids, their kill targets).
  using HostTurnKill =
      std::function<void(const std::vector<std::string>& job_ids, const std::vector<records::JobKillTarget>& targets)>;

  // At an exit request: asks every job's pause gate to stop (abort and halt), sends the kill of the
  // stopped jobs' host turns, then waits until their gates are gone, at most about 1.8 s. Returns at
  // once when no gate is live (no kill is sent then).
  void pause_running_jobs_at_exit(const HostTurnKill& kill = {});
};

std::shared_ptr<OrchestratorHostController> new_orchestrator_host_controller();

// What the controller's operations announce through, and where the coding threads are stamped.
// Stamping needs the stores and the application's folders; with a runtime it runs on its blocking
// pool (the operation does not wait for it), without one on the calling thread.
struct ControllerContext {
  OrchestratorHostController& controller;
  ports::EventSink& events;
  brain::HistoryStores* stores = nullptr;  // none: stamping is skipped
  const ports::AppPaths* paths = nullptr;  // none: stamping is skipped
  const ports::WindowDirectory* windows = nullptr;  // none: a stamp notice goes to every window
  runtime::Runtime* runtime = nullptr;
};

inline constexpr const char* kJobRunning = "running";
inline constexpr const char* kJobPaused = "paused";
inline constexpr const char* kJobCancelling = "cancelling";
inline constexpr const char* kJobCancelled = "cancelled";
// "running" or "cancelling".
bool is_live_job_status(std::string_view status);

// ---- Reading the table -------------------------------------------------------------------------
std::optional<std::string> orchestrator_job_thread_id(OrchestratorHostController& controller, std::string_view job_id);
std::optional<std::string> orchestrator_job_thread_id_b(OrchestratorHostController& controller, std::string_view job_id);
std::optional<std::string> orchestrator_job_window_label(OrchestratorHostController& controller, std::string_view job_id);
// The job's outcome intent and project folder; two empty texts for an unknown job.
std::pair<std::string, std::string> orchestrator_job_intent_and_folder(OrchestratorHostController& controller,
                                                                    std::string_view job_id);
std::vector<WakeRecord> orchestrator_job_wakes(OrchestratorHostController& controller, std::string_view job_id);
std::optional<records::stored::DiskPulse> orchestrator_job_disk_pulse(OrchestratorHostController& controller,
                                                                   std::string_view job_id);
// {runningCount, jobs}: every record with its wakes' usage summed; live jobs first, then paused
// ones (each newest start first), then the rest (newest finish first). runningCount: the live jobs
// that are not Lite.
Json snapshot_orchestrator_jobs(OrchestratorHostController& controller);
// The ids of the jobs that run ("running" or "cancelling"); paused jobs are not among them.
std::set<std::string> live_orchestrator_job_ids(OrchestratorHostController& controller);
// A paused, cancelling or running job with the thread (trimmed) as slot A or B; none for a blank id.
std::optional<std::string> find_live_job_for_thread(OrchestratorHostController& controller,
                                                    std::string_view thread_id);
// A copy of the job's record.
std::optional<OrchestratorJobEntry> orchestrator_job_record(OrchestratorHostController& controller, std::string_view job_id);
// The job's briefing; empty for an unknown job.
std::string orchestrator_job_briefing(OrchestratorHostController& controller, std::string_view job_id);
// The job's disk pulse (zeros when none is stored yet); all zero for a blank or unknown id.
records::stored::DiskPulse orchestrator_job_report_block(OrchestratorHostController& controller, std::string_view job_id);

// ---- Changing it ----------------------------------------------------------------------------------
void emit_orchestrator_changed(const ControllerContext& context);
// Files the record in its job's wake list (the same wake id replaces) and announces it.
void record_orchestrator_wake(const ControllerContext& context, WakeRecord record);

struct JobRegistration {
  std::string job_id;
  std::string outcome_intent;
  std::string project_folder;
  std::optional<std::string> window_label;
  std::string run_owner;
  std::string mode;  // "lite", "design", else a full job
};
// Files a fresh "running" record (replacing one filed under the id) and drops the id's baselines.
void register_orchestrator_job(const ControllerContext& context, const JobRegistration& job);

// The registration of a job's start or resume, of which only one can win: the record is filed
// unless a live one ("running" or "cancelling") is under the id, which fails with
// "Roduzazed job already live: <id>". The record it replaced (a paused job's) comes back so that a
// start that fails before its run task is filed can put it back with forget_orchestrator_job.
struct JobClaim {
  std::optional<OrchestratorJobEntry> replaced;
};
Result<JobClaim> claim_orchestrator_job(const ControllerContext& context, const JobRegistration& job);
// Undoes a claim whose run never started: the record is removed (or the replaced one put back) with
// the id's baselines; a run task filed under the id keeps it all in place. A pause gate the caller
// registered is the caller's to remove (one it did not register belongs to a parked run).
void forget_orchestrator_job(const ControllerContext& context, std::string_view job_id,
                          std::optional<OrchestratorJobEntry> replaced = std::nullopt);
// Removes the record and the id's baselines.
void remove_orchestrator_job(const ControllerContext& context, std::string_view job_id);
void set_orchestrator_job_threads(const ControllerContext& context, std::string_view job_id, std::string_view thread_a,
                               std::string_view thread_b);
// Slot A becomes the thread; stamped with slot B as it stands.
void attach_orchestrator_job_thread(const ControllerContext& context, std::string_view job_id,
                                 std::string_view thread_id);
// Both slots as given, then stamped.
void attach_orchestrator_coding_threads(const ControllerContext& context, std::string_view job_id,
                                     std::string_view thread_a, std::string_view thread_b);
// Slot A becomes the thread, slot B is cleared; no stamping.
void bind_orchestrator_job_thread(const ControllerContext& context, std::string_view job_id,
                               std::string_view thread_id);
void set_orchestrator_job_briefing(const ControllerContext& context, std::string_view job_id,
                                std::string_view briefing, const std::optional<std::string>& outcome_intent);
void set_orchestrator_job_handback_terms(const ControllerContext& context, std::string_view job_id,
                                      std::string_view outcome_intent, std::string_view trigger,
                                      std::string_view receipt_must_contain, std::string_view receipt_path);
// "Briefing cannot be empty.", "Roduzazed job is not live.", "Not a Lite takeover.",
// "Roduzazed is not running.".
Status set_lite_takeover_briefing(const ControllerContext& context, std::string_view job_id,
                                  std::string_view briefing);
// Announced only when the label (trimmed; blank is none) changes.
void set_orchestrator_job_live_actor(const ControllerContext& context, std::string_view job_id,
                                  const std::optional<std::string>& label);
// Paused in place (its run still holds the gate): not for an unknown or cancelled job.
void mark_orchestrator_job_paused(const ControllerContext& context, std::string_view job_id, std::string_view summary,
                               std::string_view pause_reason, const std::optional<std::string>& thread_id,
                               std::uint32_t rounds);
// The job parked at its gate by the user: "paused", "Paused by you.", reason "user", a seal on disk.
void mark_orchestrator_job_paused_by_user(const ControllerContext& context, std::string_view job_id);
// Running again after its gate reopened: empty summary, no pause reason, no seal.
void mark_orchestrator_job_resumed(const ControllerContext& context, std::string_view job_id);
// The job's disk pulse, stored only while the job is live; always announced.
void store_orchestrator_job_disk_pulse(const ControllerContext& context, std::string_view job_id,
                                    const records::stored::DiskPulse& pulse);

struct JobFinish {
  std::string status;
  std::string summary;
  std::optional<std::string> blocker;
  std::optional<std::string> thread_id;
  std::uint32_t rounds = 0;
};
// Settles the job (a cancelled job stays cancelled), announces it, then removes its record,
// baselines, Lite state and pause gate. Whether the job was found.
bool finish_orchestrator_job(const ControllerContext& context, std::string_view job_id, const JobFinish& finish);

// Baselines by job id (trimmed); a blank id stores or clears nothing. The first map stored wins.
void store_job_baselines(OrchestratorHostController& controller, std::string_view job_id, FileBaselines baselines);
void clear_job_baselines(OrchestratorHostController& controller, std::string_view job_id);
std::optional<FileBaselines> stored_job_baselines(OrchestratorHostController& controller, std::string_view job_id);

// The job's run task: filing under an id that has one drops (detaches) the older handle.
void file_orchestrator_job_task(OrchestratorHostController& controller, std::string_view job_id, RunTaskHandle handle);
// Drops the job's handle without stopping its task (a run task ending calls it for itself), then
// clears its Lite interjections.
void release_orchestrator_job_task(OrchestratorHostController& controller, std::string_view job_id);
bool has_orchestrator_job_task(OrchestratorHostController& controller, std::string_view job_id);
// Takes the job's run-task handle out and aborts its task, then clears its Lite interjections.
void abort_orchestrator_job_task(OrchestratorHostController& controller, std::string_view job_id);

}  // namespace quorvex::orchestrator::table
