#pragma once
// GET /v1/events: the peer's server-sent event stream. It subscribes to the controller's channel
// first, then writes {"type":"peer_ready","baseUrl"}, one {"type":"session_cancelled",...} for each
// job of the cancelled set, and from then on every published event; a peer that fell behind the
// channel is told {"type":"events_lagged","missed":<count>} in place of the events it lost. Each
// event is one "data: <JSON>\n\n". The stream ends when the peer goes away or the server stops.
// HEAD /v1/events: the stream's head alone, then the connection closes.

#include <string>

#include "net/http_server.h"
#include "peer/core/peer_controller.h"
#include "runtime/runtime.h"
#include "support/json.h"

namespace quorvex::peer {

// "data: <compact JSON>\n\n" (text that is not valid UTF-8 is replaced, never an error).
std::string server_sent_event(const Json& event);

runtime::Task<void> serve_event_stream(std::shared_ptr<PeerController> controller, std::string base_url,
                                       net::HttpResponder& respond, bool head_only = false);

}  // namespace quorvex::peer
