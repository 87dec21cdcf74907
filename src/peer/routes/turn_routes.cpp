#include "peer/routes/turn_routes.h"

namespace quorvex::peer {

runtime::Task<PeerReply> oneshot_route(PeerRouteCall call) {
  (void)call;
  co_return peer_error(501, "Not built yet.");
}

runtime::Task<PeerReply> handle_route(PeerRouteCall call) {
  (void)call;
  co_return peer_error(501, "Not built yet.");
}

runtime::Task<PeerReply> message_route(PeerRouteCall call) {
  (void)call;
  co_return peer_error(501, "Not built yet.");
}

runtime::Task<PeerReply> desk_route(PeerRouteCall call) {
  (void)call;
  co_return peer_error(501, "Not built yet.");
}

}  // namespace quorvex::peer
