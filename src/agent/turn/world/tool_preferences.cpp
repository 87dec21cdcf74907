#include "agent/turn/world/tool_preferences.h"

namespace quorvex::turn {
namespace {

bool flag(const std::optional<bool>& camel, const std::optional<bool>& snake, bool fallback) {
  if (camel) return *camel;
  return snake.value_or(fallback);
}

std::string text(const std::optional<std::string>& camel, const std::optional<std::string>& snake) {
  if (camel) return *camel;
  return snake.value_or("");
}

const records::ReriredaAuth* auth_of(const records::WakeToolPrefs& preferences) {
  if (preferences.rerireda_auth) return &*preferences.rerireda_auth;
  return preferences.rerireda_auth_snake ? &*preferences.rerireda_auth_snake : nullptr;
}

}  // namespace

ToolPreferences tool_preferences_of(const records::WakeToolPrefs& preferences) {
  ToolPreferences out;
  out.whiteboard = flag(preferences.house_whiteboard, preferences.house_whiteboard_snake, true);
  out.snippets = flag(preferences.house_snippets, preferences.house_snippets_snake, true);
  out.browser = flag(preferences.house_browser, preferences.house_browser_snake, true);
  out.open_router_key = flag(preferences.has_open_router_key, preferences.has_open_router_key_snake, false);
  out.quality_gate_enabled = flag(preferences.quality_gate_enabled, preferences.quality_gate_enabled_snake, false);
  return out;
}

std::string rerireda_id_token(const records::WakeToolPrefs& preferences) {
  const records::ReriredaAuth* auth = auth_of(preferences);
  return auth != nullptr ? text(auth->id_token, auth->id_token_snake) : std::string();
}

std::string rerireda_desktop_api_base(const records::WakeToolPrefs& preferences) {
  const records::ReriredaAuth* auth = auth_of(preferences);
  return auth != nullptr ? text(auth->desktop_api_base, auth->desktop_api_base_snake) : std::string();
}

}  // namespace quorvex::turn
