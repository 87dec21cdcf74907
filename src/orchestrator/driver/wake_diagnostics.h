#pragma once
// The fixed answers of a wake turn: the diagnostic sent when the driver answered without a usable
// tool call, the notice sent when its reasoning was halted at the bail-out threshold, and the join
// that names a completion's tool calls.

#include <span>
#include <string>
#include <string_view>

#include "llm/provider_chat_message.h"

namespace quorvex::orchestrator {

// The closing paragraph of the bail-out notice, also sent alone when no condensed reasoning came back.
std::string_view bailout_closing_paragraph();
// The notice with the two texts exactly as passed.
std::string format_bailout_notice(std::string_view decisions, std::string_view next_move);

// A system message whose content is the tool-required diagnostic as compact JSON.
llm::ProviderChatMessage wake_tool_required_diagnostic();

// Whether an LLM client error means the required tool call went missing, after trimming and
// case-sensitive: any text of the empty-completion code, or exactly the lost-tool-calls code.
bool is_tool_call_miss_code(std::string_view error);

// The calls' function names, trimmed, blank ones left out, joined with ", ".
std::string join_nonblank_item_texts(std::span<const llm::ProviderToolCall> calls);

}  // namespace quorvex::orchestrator
