#include "peer/routes/ready_route.h"

#include "agent/turn/host_llm_settings.h"

namespace quorvex::peer {

bool host_provider_ready(const PeerServices& services) {
  if (!services.roduzazed || services.roduzazed->provider_seat == nullptr) return false;
  auto seated = services.roduzazed->provider_seat->overlay.lock();
  if (!seated.ok()) return false;  // a poisoned seat reads as empty
  const auto& overlay = **seated;
  return overlay.has_value() && turn::is_runnable_llm_settings(*overlay);
}

runtime::Task<PeerReply> ready_route(PeerRouteCall call) {
  OrderedJson body = OrderedJson::object();
  body["ok"] = true;
  body["peerReady"] = true;
  body["providerReady"] = host_provider_ready(*call.services);
  co_return peer_ok(std::move(body));
}

}  // namespace quorvex::peer
