#pragma once
// What the Designer reads of the chat it fights over: the chat's stored thread (loaded with
// lite::load_stored_chat_thread) as one text of its turns' messages.

#include <string>
#include <string_view>

#include "support/json.h"

namespace quorvex::orchestrator::designer {

// Each turn's user message and then the assistant's messages that are not reasoning, their texts
// trimmed, blank ones left out, joined by a blank line; empty for a thread without turns.
std::string designer_transcript(const Json& thread);

}  // namespace quorvex::orchestrator::designer
