#pragma once
// What a tool family's calls leave seated for the rest of a turn (a skill load's skill). After each round the
// turn gathers the sections the family's results carry, leaves the calls they came from out of the
// conversation's tool exchange, and seats the sections as one system message of the family's own context
// slot in every later request.

#include <set>
#include <span>
#include <string>
#include <vector>

#include "agent/core/agent_tool_registry.h"
#include "agent/core/tool_result.h"
#include "llm/provider_chat_message.h"

namespace quorvex::tools {

// One section a seat keeps: its name and body.
struct SeatedSection {
  std::string name;
  std::string body;
  bool operator==(const SeatedSection&) const = default;
};

// A family's seat, all three set.
struct ToolTurnSeat {
  // Adds what the round's results carry to the sections the turn keeps of the family.
  void (*gather)(std::span<const ToolResult> results, std::vector<SeatedSection>& kept) = nullptr;
  // The tool-call ids of the round's calls whose results the seat carries instead of the tool exchange.
  std::set<std::string> (*seated_call_ids)(std::span<const ToolResult> results) = nullptr;
  // Replaces the family's seat message among the messages by one of the kept sections (none: only removes it).
  void (*reseat)(std::vector<llm::ProviderChatMessage>& messages, const std::vector<SeatedSection>& kept) = nullptr;
};

// The sections a turn keeps of one family's seat.
struct TurnSeatSections {
  ToolKind family = ToolKind::Reject;
  std::vector<SeatedSection> sections;
  bool operator==(const TurnSeatSections&) const = default;
};

// What a turn keeps of every seat, a family at most once.
using TurnSeats = std::vector<TurnSeatSections>;

}  // namespace quorvex::tools
