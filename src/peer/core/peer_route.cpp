#include "peer/core/peer_route.h"

#include <utility>

namespace quorvex::peer {

PeerReply peer_ok(OrderedJson body) { return PeerReply{200, std::move(body)}; }

PeerReply peer_error(unsigned status, std::string error) {
  OrderedJson body = OrderedJson::object();
  body["ok"] = false;
  body["error"] = std::move(error);
  return PeerReply{status, std::move(body)};
}

}  // namespace quorvex::peer
