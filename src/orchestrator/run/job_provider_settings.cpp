#include <utility>

#include "orchestrator/driver/brief_intake.h"
#include "orchestrator/run/job_run_state.h"

namespace quorvex::orchestrator::run {

host::ProviderSettingsArg job_provider_settings(const OrchestratorBrief& brief, const llm::RoduzazedLlmSettings& settings) {
  std::optional<llm::ProviderSettings> chosen = overlay_provider_settings(brief);
  if (!chosen) chosen = llm::resolve_roduzazed_provider(settings);
  records::HostTurnLlmOverlay overlay;
  overlay.provider = chosen->provider;
  overlay.model = chosen->model;
  overlay.api_key = chosen->api_key;
  overlay.endpoint = chosen->endpoint;
  overlay.open_router_provider = chosen->provider_preferences;
  if (!chosen->byok_key.empty()) overlay.byok_key = chosen->byok_key;
  return overlay;
}

}  // namespace quorvex::orchestrator::run
