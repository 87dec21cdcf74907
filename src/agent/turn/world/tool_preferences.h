#pragma once
// The window's tool preferences of a turn (`wakeToolPrefs`) as a record: the house switches, the
// OpenRouter-key and quality-gate flags, and the analysis-service credentials kept beside them
// (`reriredaAuth`). Each key is read in camelCase, then snake_case; a missing or wrongly typed member
// takes its default. The preferences are read where the turn's request enters, with
// records::read_loose_record<WakeToolPrefs> (a value that is no object reads as no preferences).

#include <optional>
#include <string>

#include "records/description.h"
#include "agent/turn/world/turn_world.h"

namespace quorvex::turn {

// The analysis service's credentials: each text under its camelCase key, then its snake_case one.
struct ReriredaAuth {
  std::optional<std::string> id_token;           // idToken
  std::optional<std::string> id_token_snake;     // id_token
  std::optional<std::string> desktop_api_base;   // desktopApiBase
  std::optional<std::string> desktop_api_base_snake;
};
const records::RecordDescription<ReriredaAuth>& describe(records::Tag<ReriredaAuth>);

// Each flag under its camelCase key, then its snake_case one, when it is a flag.
struct WakeToolPrefs {
  std::optional<bool> house_whiteboard;
  std::optional<bool> house_whiteboard_snake;
  std::optional<bool> house_snippets;
  std::optional<bool> house_snippets_snake;
  std::optional<bool> house_browser;
  std::optional<bool> house_browser_snake;
  std::optional<bool> has_open_router_key;
  std::optional<bool> has_open_router_key_snake;
  std::optional<bool> quality_gate_enabled;
  std::optional<bool> quality_gate_enabled_snake;
  // The credentials under the first present of reriredaAuth and rerireda_auth (empty when that is no
  // object).
  std::optional<ReriredaAuth> rerireda_auth;
  std::optional<ReriredaAuth> rerireda_auth_snake;
};
const records::RecordDescription<WakeToolPrefs>& describe(records::Tag<WakeToolPrefs>);

// The house switches (default on) and the OpenRouter-key and quality-gate flags (default off).
ToolPreferences tool_preferences_of(const WakeToolPrefs& preferences);

// The analysis service's id token and desktop API base; "" when not given as a text.
std::string rerireda_id_token(const WakeToolPrefs& preferences);
std::string rerireda_desktop_api_base(const WakeToolPrefs& preferences);

}  // namespace quorvex::turn
