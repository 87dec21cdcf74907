#pragma once
// What a designer job's task holds for its whole life: the host's services, the job and its chat,
// the project folder, the brief, the job's LLM settings (one model serves the Designer and the
// Coder) and the job's cancel token, the one signal the job listens to.

#include <memory>
#include <string>

#include "llm/provider_settings.h"
#include "orchestrator/host/roduzazed_host_services.h"
#include "roduzazed/roduzazed_host_controller.h"
#include "runtime/cancellation.h"

namespace quorvex::orchestrator::designer {

struct DesignerJob {
  std::shared_ptr<const host::RoduzazedHostServices> services;
  std::string job_id;
  std::string chat_id;
  std::string project_folder;
  std::string brief;
  llm::RoduzazedLlmSettings settings;
  runtime::CancellationToken cancel;
};

// The controller's announcing context through the job's services.
inline roduzazed::ControllerContext designer_controller_context(const host::RoduzazedHostServices& services) {
  roduzazed::ControllerContext context{*services.controller, services.windows.events, services.stores.get()};
  context.paths = &services.paths;
  context.windows = &services.windows.windows;
  context.runtime = &services.runtime;
  return context;
}

}  // namespace quorvex::orchestrator::designer
