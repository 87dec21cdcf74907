#pragma once
// Reading the window's tool preferences (`wakeToolPrefs`) of a turn: the house switches, the
// OpenRouter-key and quality-gate flags, and the analysis-service credentials kept beside them.
// Each key is read in camelCase, then snake_case; a missing or wrongly typed member takes its
// default.

#include <string>
#include <string_view>

#include "support/json.h"
#include "agent/turn/world/turn_world.h"

namespace quorvex::turn {

// The preferences of a settings object's `wakeToolPrefs` (alias `wake_tool_prefs`); an absent or
// non-object member counts as an empty object.
ToolPreferences read_wake_tool_prefs(const Json& settings);

// The text under `reriredaAuth` (alias `rerireda_auth`) of a preferences object, by key then alias;
// "" when anything on the way is missing or not a text.
std::string rerireda_auth_field(const Json& preferences, std::string_view key, std::string_view alias);

// A member read camelCase first, then snake_case; nullptr when neither is present.
const Json* lenient_member(const Json& object, std::string_view key, std::string_view alias);

}  // namespace quorvex::turn
