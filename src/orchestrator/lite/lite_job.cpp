#include "orchestrator/lite/lite_job.h"

#include "platform/host_platform_facts.h"

namespace quorvex::orchestrator::lite {

tools::ProviderAccess lite_provider_access(const host::OrchestratorHostServices& services) {
  if (!services.turn_services_of) return tools::ProviderAccess{};
  return services.turn_services_of(platform::HostPlatformFacts{}).tools.provider;
}

}  // namespace quorvex::orchestrator::lite
