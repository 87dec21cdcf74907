#include "orchestrator/run/wake/wake_provider.h"

#include <utility>

#include "records/host_turn_records.h"

namespace quorvex::orchestrator::run {

WakeProviderAccess wake_provider_access(const host::HostBackend& host) {
  WakeProviderAccess access;
  const host::OrchestratorHostServices& services = host.services();
  const host_turn::HostTurnServices& turn = services.turn_services;
  access.provider = turn.tools.provider;
  access.stall_limit = turn.stream_stall_limit;
  access.reply_size_limit = turn.reply_size_limit;
  access.reply_time_limit = turn.reply_time_limit;
  return access;
}

host::ProviderSettingsArg provider_settings_arg(const llm::RoduzazedLlmSettings& settings) {
  llm::ProviderSettings resolved = llm::resolve_roduzazed_provider(settings);
  records::HostTurnLlmOverlay overlay;
  overlay.provider = std::move(resolved.provider);
  overlay.model = std::move(resolved.model);
  overlay.api_key = std::move(resolved.api_key);
  overlay.endpoint = std::move(resolved.endpoint);
  overlay.open_router_provider = std::move(resolved.provider_preferences);
  if (!resolved.byok_key.empty()) overlay.byok_key = std::move(resolved.byok_key);
  return overlay;
}

}  // namespace quorvex::orchestrator::run
