#include "orchestrator/lite/lite_job.h"

namespace quorvex::orchestrator::lite {

tools::ProviderAccess lite_provider_access(const host::OrchestratorHostServices& services) {
  return services.turn_services.tools.provider;
}

}  // namespace quorvex::orchestrator::lite
