#pragma once
// What one Lite job's task holds of its start for its whole life: the desktop services, the job and
// its chat, the job's LLM settings and tool preferences, and its live-job registration (the cancel
// token and the pause gate with its notifier). Everything here outlives the task's steps.

#include <memory>
#include <optional>
#include <string>

#include "agent/side_call_context/side_call_context.h"
#include "llm/provider_settings.h"
#include "orchestrator/host/controller_context.h"
#include "orchestrator/host/orchestrator_host_services.h"
#include "orchestrator/lite/lite_start_watch.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "orchestrator/table/pause_gate.h"
#include "records/stored/wake_tool_prefs.h"

namespace quorvex::orchestrator::lite {

struct LiteJob {
  std::shared_ptr<const host::OrchestratorHostServices> services;
  std::string job_id;
  std::string thread_id;  // trimmed
  std::string project_folder;
  llm::RoduzazedLlmSettings settings;
  records::WakeToolPrefs wake_tool_prefs;
  orchestrator::table::LiveJobRegistration live;
  std::shared_ptr<LiteStartWatch> start_watch;  // set when the start answers once the job is under way
};

// How the job's side calls reach their provider: the transfers and OpenRouter address of the app's
// host turns.
tools::ProviderAccess lite_provider_access(const host::OrchestratorHostServices& services);

}  // namespace quorvex::orchestrator::lite
