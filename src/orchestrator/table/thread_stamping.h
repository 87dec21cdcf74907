#pragma once
// The coding threads of a Roduzazed job are stamped in the brain store of the job's folder: their
// metadata names the job and each thread's slot ("a", "b"), so the store treats them as one unit
// and the windows learn which threads belong to the job (`vantor://desktop-brain-notify`, action
// "thread_roduzazed_stamped", {action, folder, roduzazedJobId, threadIds}).
//
// The same threads keep the job's latest record (`roduzazedRun` in their metadata, the job as the
// snapshot lists it) whenever the job starts running, pauses or ends, so that the windows find a
// finished or paused run again after the app restarts, when the job table no longer holds it.
//
// Nothing fails towards the caller: a blank folder or job id does nothing, a brain folder that
// cannot be made ends it silently, a store that cannot be opened or written is reported on
// standard error ("[roduzazed] failed to stamp coding threads: <reason>", "[roduzazed] failed to
// keep the run record: <reason>").

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brain/history_stores.h"
#include "orchestrator/table/job_snapshot_entry.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "ports/app_paths.h"
#include "ports/event_sink.h"
#include "ports/windows.h"
#include "records/description.h"
#include "records/word.h"

namespace quorvex::orchestrator::table {

inline constexpr const char* kThreadOrchestratorStampedAction = "thread_roduzazed_stamped";

// The brain notify payload of threads a job took: the job's folder and the threads stamped with it.
struct ThreadsStampedNotice {
  records::Word<"thread_roduzazed_stamped"> action;
  std::string folder;
  std::string roduzazed_job_id;
  std::vector<std::string> thread_ids;
};
const records::RecordDescription<ThreadsStampedNotice>& describe(records::Tag<ThreadsStampedNotice>);

struct StampPorts {
  brain::HistoryStores& stores;
  const ports::AppPaths& paths;
  ports::EventSink& events;
  const ports::WindowDirectory* windows = nullptr;  // none: the notice goes to every window
};

// Stamps on the calling thread (it opens and writes the store: a blocking-pool thread, or a test).
// The notice goes through the job's window when the label names an open one, else to every window.
void stamp_orchestrator_coding_threads(const StampPorts& ports, std::string_view project_folder,
                                    std::string_view job_id, std::string_view thread_a, std::string_view thread_b,
                                    const std::optional<std::string>& window_label);

// The same through a controller context: skipped without stores or folders; on the runtime's
// blocking pool when the context has a runtime (not waited for, but in the order asked together with
// the run records below), else on the calling thread.
void stamp_orchestrator_coding_threads_in_context(const ControllerContext& context, std::string_view project_folder,
                                               std::string_view job_id, std::string_view thread_a,
                                               std::string_view thread_b,
                                               const std::optional<std::string>& window_label);

// Keeps the entry on the job's stamped coding threads in the brain store of its folder, on the calling
// thread (a blocking-pool thread, or a test). Lite jobs keep none: their thread is the user's chat.
void record_orchestrator_run(const StampPorts& ports, const OrchestratorJobSnapshotEntry& entry);

// The job's record as the table holds it now (with its wakes' usage), kept through a controller
// context: skipped without stores or folders or for an unknown job; in the order asked on the runtime's
// blocking pool when the context has a runtime (not waited for), else on the calling thread.
void record_orchestrator_run_in_context(const ControllerContext& context, std::string_view job_id);

// Runs the write on the controller's queue of thread writes (stamps, run records and kept session
// cards, in the order asked) on the runtime's blocking pool, or at once without a runtime.
void queue_orchestrator_thread_write(const ControllerContext& context, std::function<void()> write);

}  // namespace quorvex::orchestrator::table
