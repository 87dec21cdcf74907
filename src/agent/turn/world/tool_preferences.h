#pragma once
// What a turn takes of the window's tool preferences (records::WakeToolPrefs, read where the turn's
// request enters): the house switches, the OpenRouter-key and quality-gate flags, and the
// analysis-service credentials kept beside them.

#include <string>

#include "records/stored/wake_tool_prefs.h"
#include "agent/turn/world/turn_world.h"

namespace quorvex::turn {

// The house switches (default on) and the OpenRouter-key and quality-gate flags (default off).
ToolPreferences tool_preferences_of(const records::WakeToolPrefs& preferences);

// The analysis service's id token and desktop API base; "" when not given as a text.
std::string rerireda_id_token(const records::WakeToolPrefs& preferences);
std::string rerireda_desktop_api_base(const records::WakeToolPrefs& preferences);

}  // namespace quorvex::turn
