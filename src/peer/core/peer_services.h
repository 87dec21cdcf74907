#pragma once
// What the peer routes reach of the running application: the Roduzazed's desktop side (the runtime,
// the windows and their host-turn dispatch, the chat lanes, the brain stores, the settings, the job
// controller and the one way a turn starts), the desk operations and the windows a peer's job opens
// on its folder (none: no window can be opened, and an attach says so). The application builds it
// once at start-up (app/peer_setup.h); everything it refers to outlives the server.

#include <memory>

#include "desk/desk_context.h"
#include "orchestrator/host/orchestrator_host_services.h"
#include "ports/coding_windows.h"

namespace quorvex::peer {

struct PeerServices {
  std::shared_ptr<const orchestrator::host::OrchestratorHostServices> roduzazed;
  desk::DeskContext desk;
  std::shared_ptr<const ports::CodingWindows> coding_windows;
};

}  // namespace quorvex::peer
