#pragma once
// What a designer job's task holds for its whole life: the host's services, the job and its chat,
// the project folder, the brief, the job's LLM settings (one model serves the Designer and the
// Coder) and the job's cancel token, the one signal the job listens to.

#include <memory>
#include <string>

#include "llm/provider_settings.h"
#include "orchestrator/host/controller_context.h"
#include "orchestrator/host/orchestrator_host_services.h"
#include "orchestrator/table/orchestrator_host_controller.h"
#include "runtime/cancellation.h"

namespace quorvex::orchestrator::designer {

struct DesignerJob {
  std::shared_ptr<const host::OrchestratorHostServices> services;
  std::string job_id;
  std::string chat_id;
  std::string project_folder;
  std::string brief;
  llm::RoduzazedLlmSettings settings;
  runtime::CancellationToken cancel;
};

}  // namespace quorvex::orchestrator::designer
