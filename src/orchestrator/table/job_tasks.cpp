// The jobs' run-task handles, and the stop of every job when the application exits.

#include <chrono>
#include <thread>
#include <utility>

#include "orchestrator/table/lite_interjections.h"
#include "orchestrator/table/orchestrator_host_controller.h"

namespace quorvex::orchestrator::table {

void file_orchestrator_job_task(OrchestratorHostController& controller, std::string_view job_id, RunTaskHandle handle) {
  auto handles = controller.handles.lock();
  if (!handles.ok()) return;  // the handle is dropped; its task runs on
  (**handles)[std::string(job_id)] = std::move(handle);
}

void release_orchestrator_job_task(OrchestratorHostController& controller, std::string_view job_id) {
  if (auto handles = controller.handles.lock(); handles.ok()) (**handles).erase(std::string(job_id));
  clear_lite_interject_state(controller, job_id);
}

bool has_orchestrator_job_task(OrchestratorHostController& controller, std::string_view job_id) {
  auto handles = controller.handles.lock();
  return handles.ok() && (**handles).contains(std::string(job_id));
}

void abort_orchestrator_job_task(OrchestratorHostController& controller, std::string_view job_id) {
  std::optional<RunTaskHandle> taken;
  if (auto handles = controller.handles.lock(); handles.ok()) {
    auto found = (**handles).find(std::string(job_id));
    if (found != (**handles).end()) {
      taken = std::move(found->second);
      (**handles).erase(found);
    }
  }
  if (taken) taken->abort.cancel();
  clear_lite_interject_state(controller, job_id);
}

void OrchestratorHostController::pause_running_jobs_at_exit(const HostTurnKill& kill) {
  const std::vector<std::string> stopped = abort_all_pause_gates(gates);
  if (stopped.empty()) return;
  // The jobs pause: their windows stop their turns and keep them, to resume at the next start.
  std::vector<records::JobKillTarget> targets;
  {
    auto table = jobs.lock_or_fatal();
    for (const std::string& id : stopped) {
      auto found = table->find(id);
      const OrchestratorJobEntry* job = found == table->end() ? nullptr : &found->second;
      targets.push_back(records::JobKillTarget{id, job != nullptr ? job->thread_id : std::nullopt,
                                               job != nullptr ? job->run_owner : std::string(), records::kJobKillPause});
    }
  }
  if (kill) kill(stopped, targets);
  // The gates go as the jobs' run tasks settle their jobs; the exit waits for that a bounded time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1800);
  while (true) {
    bool any_left = false;
    for (const std::string& id : stopped) {
      if (pause_gate_state_for_job(gates, id) != kNoGateState) {
        any_left = true;
        break;
      }
    }
    if (!any_left || std::chrono::steady_clock::now() >= deadline) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
}

}  // namespace quorvex::orchestrator::table
