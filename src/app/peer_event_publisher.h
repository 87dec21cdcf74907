#pragma once
// The window commands' publisher of peer events (ports/peer_events.h) over the peer server's
// controller.

#include <memory>

#include "peer/core/peer_controller.h"
#include "ports/peer_events.h"

namespace quorvex::app {

std::shared_ptr<ports::PeerEventPublisher> peer_event_publisher(std::shared_ptr<peer::PeerController> controller);

}  // namespace quorvex::app
