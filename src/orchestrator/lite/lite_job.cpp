#include "orchestrator/lite/lite_job.h"

#include "platform/host_platform_facts.h"

namespace quorvex::orchestrator::lite {

roduzazed::ControllerContext lite_controller_context(const host::RoduzazedHostServices& services) {
  roduzazed::ControllerContext context{*services.controller, services.windows.events, services.stores.get()};
  context.paths = &services.paths;
  context.windows = &services.windows.windows;
  context.runtime = &services.runtime;
  return context;
}

tools::ProviderAccess lite_provider_access(const host::RoduzazedHostServices& services) {
  if (!services.turn_services_of) return tools::ProviderAccess{};
  return services.turn_services_of(platform::HostPlatformFacts{}).tools.provider;
}

}  // namespace quorvex::orchestrator::lite
