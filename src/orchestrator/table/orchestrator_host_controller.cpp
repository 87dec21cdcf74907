#include "orchestrator/table/orchestrator_host_controller.h"

namespace quorvex::orchestrator::table {

std::shared_ptr<OrchestratorHostController> new_orchestrator_host_controller() {
  return std::make_shared<OrchestratorHostController>();
}

}  // namespace quorvex::orchestrator::table
