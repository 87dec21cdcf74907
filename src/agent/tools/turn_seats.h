#pragma once
// The seats of every tool family that keeps one (agent/core/tool_turn_seat.h), as the turn goes through them
// after a round and before each request.

#include <set>
#include <span>
#include <string>
#include <vector>

#include "agent/core/tool_result.h"
#include "agent/core/tool_turn_seat.h"
#include "llm/provider_chat_message.h"

namespace quorvex::tools {

// Gathers the round's results into each seated family's sections (a family's entry appears once it keeps
// a section).
void gather_turn_seats(std::span<const ToolResult> results, TurnSeats& seats);

// The tool-call ids of the round's calls that some seat carries instead of the tool exchange.
std::set<std::string> turn_seated_call_ids(std::span<const ToolResult> results);

// Reseats every seated family's message from the kept sections (a family without an entry: its message is
// removed).
void reseat_turn_seats(std::vector<llm::ProviderChatMessage>& messages, const TurnSeats& seats);

}  // namespace quorvex::tools
