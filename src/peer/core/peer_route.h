#pragma once
// One peer route: what it is handed (the request's JSON body, checked by the connection: an
// authorised request whose body is a JSON object, {} when it had none) and what it answers (a status
// and a JSON object). The connection (peer/peer_connection.h) finds the route by method and path.

#include <memory>
#include <string>

#include "peer/core/peer_controller.h"
#include "peer/core/peer_services.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"
#include "support/json.h"

namespace quorvex::peer {

struct PeerRouteCall {
  std::shared_ptr<const PeerServices> services;
  std::shared_ptr<PeerController> controller;
  Json body;                        // a JSON object
  std::string base_url;             // "http://127.0.0.1:<port>"
  // Cancelled when the peer goes away or the server stops.
  runtime::CancellationToken stop;
};

struct PeerReply {
  unsigned status = 200;
  OrderedJson body;  // a JSON object
};

// 200 with the body.
PeerReply peer_ok(OrderedJson body);
// `status` with {"ok": false, "error": error}.
PeerReply peer_error(unsigned status, std::string error);

using PeerRoute = runtime::Task<PeerReply> (*)(PeerRouteCall call);

}  // namespace quorvex::peer
