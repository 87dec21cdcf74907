#include "agent/turn/world/tool_preferences.h"

#include "records/loose_readers.h"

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

const ReriredaAuth* auth_of(const WakeToolPrefs& preferences) {
  if (preferences.rerireda_auth) return &*preferences.rerireda_auth;
  return preferences.rerireda_auth_snake ? &*preferences.rerireda_auth_snake : nullptr;
}

}  // namespace

const records::RecordDescription<ReriredaAuth>& describe(records::Tag<ReriredaAuth>) {
  using R = ReriredaAuth;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("ReriredaAuth")
          .field("idToken", &R::id_token, Presence::kDefaulted, records::read_text_when_text)
          .field("id_token", &R::id_token_snake, Presence::kDefaulted, records::read_text_when_text)
          .field("desktopApiBase", &R::desktop_api_base, Presence::kDefaulted, records::read_text_when_text)
          .field("desktop_api_base", &R::desktop_api_base_snake, Presence::kDefaulted, records::read_text_when_text);
  return description;
}

const records::RecordDescription<WakeToolPrefs>& describe(records::Tag<WakeToolPrefs>) {
  using R = WakeToolPrefs;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("WakeToolPrefs")
          .field("houseWhiteboard", &R::house_whiteboard, Presence::kDefaulted, records::read_flag_when_flag)
          .field("house_whiteboard", &R::house_whiteboard_snake, Presence::kDefaulted, records::read_flag_when_flag)
          .field("houseSnippets", &R::house_snippets, Presence::kDefaulted, records::read_flag_when_flag)
          .field("house_snippets", &R::house_snippets_snake, Presence::kDefaulted, records::read_flag_when_flag)
          .field("houseBrowser", &R::house_browser, Presence::kDefaulted, records::read_flag_when_flag)
          .field("house_browser", &R::house_browser_snake, Presence::kDefaulted, records::read_flag_when_flag)
          .field("hasOpenRouterKey", &R::has_open_router_key, Presence::kDefaulted, records::read_flag_when_flag)
          .field("has_open_router_key", &R::has_open_router_key_snake, Presence::kDefaulted,
                 records::read_flag_when_flag)
          .field("qualityGateEnabled", &R::quality_gate_enabled, Presence::kDefaulted, records::read_flag_when_flag)
          .field("quality_gate_enabled", &R::quality_gate_enabled_snake, Presence::kDefaulted,
                 records::read_flag_when_flag)
          .field("reriredaAuth", &R::rerireda_auth, Presence::kDefaulted,
                 records::read_record_or_empty_when_present<ReriredaAuth>)
          .field("rerireda_auth", &R::rerireda_auth_snake, Presence::kDefaulted,
                 records::read_record_or_empty_when_present<ReriredaAuth>);
  return description;
}

ToolPreferences tool_preferences_of(const WakeToolPrefs& preferences) {
  ToolPreferences out;
  out.whiteboard = flag(preferences.house_whiteboard, preferences.house_whiteboard_snake, true);
  out.snippets = flag(preferences.house_snippets, preferences.house_snippets_snake, true);
  out.browser = flag(preferences.house_browser, preferences.house_browser_snake, true);
  out.open_router_key = flag(preferences.has_open_router_key, preferences.has_open_router_key_snake, false);
  out.quality_gate_enabled = flag(preferences.quality_gate_enabled, preferences.quality_gate_enabled_snake, false);
  return out;
}

std::string rerireda_id_token(const WakeToolPrefs& preferences) {
  const ReriredaAuth* auth = auth_of(preferences);
  return auth != nullptr ? text(auth->id_token, auth->id_token_snake) : std::string();
}

std::string rerireda_desktop_api_base(const WakeToolPrefs& preferences) {
  const ReriredaAuth* auth = auth_of(preferences);
  return auth != nullptr ? text(auth->desktop_api_base, auth->desktop_api_base_snake) : std::string();
}

}  // namespace quorvex::turn
