#include "peer/routes/ready_route.h"

#include "agent/turn/host_llm_settings.h"

namespace quorvex::peer {

namespace {

constexpr std::string_view kProviderReadyText = R"({"ok":true,"peerReady":true,"providerReady":true})";
constexpr std::string_view kProviderNotReadyText = R"({"ok":true,"peerReady":true,"providerReady":false})";

}  // namespace

bool host_provider_ready(const PeerServices& services) {
  if (!services.roduzazed || services.roduzazed->provider_seat == nullptr) return false;
  return turn::host_provider_seated(*services.roduzazed->provider_seat);
}

std::string_view ready_reply_text(const PeerServices& services) {
  return host_provider_ready(services) ? kProviderReadyText : kProviderNotReadyText;
}

}  // namespace quorvex::peer
