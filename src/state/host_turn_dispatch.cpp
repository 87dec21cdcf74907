#include "state/host_turn_dispatch.h"

namespace quorvex::state {

std::shared_ptr<HostTurnDispatchInner> new_host_turn_dispatch() {
  return std::make_shared<HostTurnDispatchInner>();
}

}  // namespace quorvex::state
