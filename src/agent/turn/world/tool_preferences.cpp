#include "agent/turn/world/tool_preferences.h"

namespace quorvex::turn {
namespace {

bool flag(const Json& object, std::string_view key, std::string_view alias, bool fallback) {
  for (std::string_view name : {key, alias}) {
    auto found = object.find(name);
    if (found != object.end() && found->is_boolean()) return found->get<bool>();
  }
  return fallback;
}

}  // namespace

const Json* lenient_member(const Json& object, std::string_view key, std::string_view alias) {
  if (!object.is_object()) return nullptr;
  for (std::string_view name : {key, alias}) {
    if (auto found = object.find(name); found != object.end()) return &*found;
  }
  return nullptr;
}

ToolPreferences read_wake_tool_prefs(const Json& settings) {
  const Json* given = lenient_member(settings, "wakeToolPrefs", "wake_tool_prefs");
  const Json preferences = given != nullptr && given->is_object() ? *given : Json::object();
  ToolPreferences out;
  out.whiteboard = flag(preferences, "houseWhiteboard", "house_whiteboard", true);
  out.snippets = flag(preferences, "houseSnippets", "house_snippets", true);
  out.browser = flag(preferences, "houseBrowser", "house_browser", true);
  out.open_router_key = flag(preferences, "hasOpenRouterKey", "has_open_router_key", false);
  out.quality_gate_enabled = flag(preferences, "qualityGateEnabled", "quality_gate_enabled", false);
  return out;
}

std::string rerireda_auth_field(const Json& preferences, std::string_view key, std::string_view alias) {
  const Json* auth = lenient_member(preferences, "reriredaAuth", "rerireda_auth");
  if (auth == nullptr || !auth->is_object()) return "";
  for (std::string_view name : {key, alias}) {
    auto found = auth->find(name);
    if (found != auth->end() && found->is_string()) return found->get<std::string>();
  }
  return "";
}

}  // namespace quorvex::turn
