#pragma once
// The interjections of a running Lite job, kept by the host controller per job id. Every wake-up is
// a wake-all of the tasks listening at that moment; the signal keeps no permit for a later listener.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "orchestrator/table/orchestrator_host_controller.h"
#include "orchestrator/table/pause_gate.h"

namespace quorvex::orchestrator::table {

// The job's signal; an empty state is made when the job has none.
std::shared_ptr<PauseGateNotifier> lite_interject_signal(OrchestratorHostController& controller,
                                                         std::string_view job_id);
// Queues the interjection's turn (no reply yet) without waking anyone; the job's signal.
std::shared_ptr<PauseGateNotifier> push_lite_interjection(OrchestratorHostController& controller,
                                                          std::string_view job_id, std::string_view turn_id);
// Asks the running step to stop and wakes the listeners; nothing for a job without state.
void request_lite_interrupt(OrchestratorHostController& controller, std::string_view job_id);
// True once after each request.
bool take_lite_interrupt(OrchestratorHostController& controller, std::string_view job_id);
bool has_pending_lite_interjection(OrchestratorHostController& controller, std::string_view job_id);
// The first pending item of the turn gets the reply; the listeners are woken whenever the job has state.
void settle_lite_interjection(OrchestratorHostController& controller, std::string_view job_id,
                              std::string_view turn_id, std::string_view reply);
// The replies of the answered items in order, blank ones left out; the answered items leave the queue.
std::vector<std::string> drain_lite_interjection_replies(OrchestratorHostController& controller,
                                                         std::string_view job_id);
// Removes the state and wakes its listeners.
void clear_lite_interject_state(OrchestratorHostController& controller, std::string_view job_id);

}  // namespace quorvex::orchestrator::table
