#include "agent/turn/outcome/host_turn_llm_overlay.h"

#include <string>

#include "support/text.h"

namespace quorvex::turn {

namespace {

std::optional<std::string> non_blank(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string core = trimmed(*text);
  if (core.empty()) return std::nullopt;
  return core;
}

}  // namespace

void apply_host_turn_llm_overlay(TurnWorld& world,
                                 const std::optional<records::HostTurnLlmOverlay>& overlay) {
  if (!overlay) return;
  if (auto provider = non_blank(overlay->provider)) {
    const std::string lower = ascii_lower(*provider);
    world.provider =
        lower == "openai_compatible" || lower == "openai-compatible" ? "openai_compatible" : "openrouter";
  }
  if (auto model = non_blank(overlay->model)) world.model = std::move(*model);
  if (auto api_key = non_blank(overlay->api_key)) world.api_key = std::move(*api_key);
  if (auto endpoint = non_blank(overlay->endpoint)) {
    world.endpoint = std::move(*endpoint);
    world.provider = "openai_compatible";
  }
  if (auto byok_key = non_blank(overlay->byok_key)) world.byok_key = std::move(*byok_key);
  if (overlay->open_router_provider) world.open_router_provider = *overlay->open_router_provider;
}

}  // namespace quorvex::turn
