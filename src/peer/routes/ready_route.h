#pragma once
// GET /v1/ready: whether the peer server answers and whether a turn could run now.

#include "peer/core/peer_route.h"
#include "peer/core/peer_services.h"

namespace quorvex::peer {

// Whether the host provider seat holds runnable LLM settings (a model, and a key or an endpoint).
bool host_provider_ready(const PeerServices& services);

// {"ok":true,"peerReady":true,"providerReady":<host_provider_ready>}.
runtime::Task<PeerReply> ready_route(PeerRouteCall call);

}  // namespace quorvex::peer
