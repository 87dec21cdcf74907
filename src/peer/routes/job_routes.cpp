#include "peer/routes/job_routes.h"

namespace quorvex::peer {

runtime::Task<PeerReply> ensure_thread_route(PeerRouteCall call) {
  (void)call;
  co_return peer_error(501, "Not built yet.");
}

runtime::Task<PeerReply> attach_route(PeerRouteCall call) {
  (void)call;
  co_return peer_error(501, "Not built yet.");
}

runtime::Task<PeerReply> prep_route(PeerRouteCall call) {
  (void)call;
  co_return peer_error(501, "Not built yet.");
}

runtime::Task<PeerReply> cancel_route(PeerRouteCall call) {
  (void)call;
  co_return peer_error(501, "Not built yet.");
}

runtime::Task<PeerReply> release_route(PeerRouteCall call) {
  (void)call;
  co_return peer_error(501, "Not built yet.");
}

runtime::Task<PeerReply> roduzazed_tool_route(PeerRouteCall call) {
  (void)call;
  co_return peer_error(501, "Not built yet.");
}

runtime::Task<PeerReply> install_framework_route(PeerRouteCall call) {
  (void)call;
  co_return peer_error(501, "Not built yet.");
}

}  // namespace quorvex::peer
