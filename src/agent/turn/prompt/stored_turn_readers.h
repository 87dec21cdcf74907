#pragma once
// Readers of a stored chat thread (the JSON record the brain store gives: a "turns" array of stored turns
// with their "rawEvents") as far as the previous-turns block needs them.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "support/json.h"

namespace quorvex::tools {

// The thread's turns in order, without an unfinished last turn (no "completedAt" text); none with
// `drop_all`; otherwise without the turns the Roduzazed drove, and then without the first `skip` turns.
std::vector<Json> collect_history_turns(const Json& thread, bool drop_all, std::size_t skip);

// The first "message" event of role "user" in "rawEvents", else "userMessage"; nothing when neither.
std::optional<Json> find_turn_user_message(const Json& turn);

// True when the turn, its "userMessage" or its user message event carries metadata.liteInterject true.
bool is_lite_interject_turn(const Json& turn);

// A JSON string with CR LF made LF, trimmed; "" for any other value.
std::string normalize_message_text(const Json& value);

// The message's non-empty metadata.modelContent, else its content, normalised.
std::string read_model_content_text(const Json& message);

// The last assistant text of the turn's events that is not blank and not marked as reasoning.
std::string read_last_turn_text(const Json& turn);

}  // namespace quorvex::tools
