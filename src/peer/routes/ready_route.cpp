#include "peer/routes/ready_route.h"

#include "agent/turn/host_llm_settings.h"

namespace quorvex::peer {

namespace {

constexpr std::string_view kProviderReadyText = R"({"ok":true,"peerReady":true,"providerReady":true})";
constexpr std::string_view kProviderNotReadyText = R"({"ok":true,"peerReady":true,"providerReady":false})";

}  // namespace

bool host_provider_ready(const PeerServices& services) {
  if (!services.roduzazed || services.roduzazed->provider_seat == nullptr) return false;
  auto seated = services.roduzazed->provider_seat->overlay.lock();
  if (!seated.ok()) return false;  // a poisoned seat reads as empty
  const auto& overlay = **seated;
  return overlay.has_value() && turn::is_runnable_llm_settings(*overlay);
}

std::string_view ready_reply_text(const PeerServices& services) {
  return host_provider_ready(services) ? kProviderReadyText : kProviderNotReadyText;
}

}  // namespace quorvex::peer
