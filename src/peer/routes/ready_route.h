#pragma once
// GET /v1/ready: whether the peer server answers and whether a turn could run now.

#include <string_view>

#include "peer/core/peer_services.h"

namespace quorvex::peer {

// Whether the host provider seat holds runnable LLM settings (a model, and a key or an endpoint).
bool host_provider_ready(const PeerServices& services);

// The answer's JSON body, {"ok":true,"peerReady":true,"providerReady":<host_provider_ready>}: one of
// two texts made once, so the most frequent call of the door is answered without building JSON.
std::string_view ready_reply_text(const PeerServices& services);

}  // namespace quorvex::peer
