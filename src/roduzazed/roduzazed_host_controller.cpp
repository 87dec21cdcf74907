#include "roduzazed/roduzazed_host_controller.h"

namespace quorvex::roduzazed {

std::shared_ptr<RoduzazedHostController> new_roduzazed_host_controller() {
  return std::make_shared<RoduzazedHostController>();
}

}  // namespace quorvex::roduzazed
