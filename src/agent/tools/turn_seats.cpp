#include "agent/tools/turn_seats.h"

#include <algorithm>
#include <utility>

#include "agent/tools/agent_tool_list.h"

namespace quorvex::tools {
namespace {

TurnSeatSections* sections_of(TurnSeats& seats, ToolKind family) {
  auto held = std::find_if(seats.begin(), seats.end(),
                           [&](const TurnSeatSections& seat) { return seat.family == family; });
  return held == seats.end() ? nullptr : &*held;
}

}  // namespace

void gather_turn_seats(std::span<const ToolResult> results, TurnSeats& seats) {
  for (const ToolFamily* family : agent_tool_list()) {
    if (family->turn_seat == nullptr) continue;
    if (TurnSeatSections* held = sections_of(seats, family->kind)) {
      family->turn_seat->gather(results, held->sections);
      continue;
    }
    TurnSeatSections fresh{family->kind, {}};
    family->turn_seat->gather(results, fresh.sections);
    if (!fresh.sections.empty()) seats.push_back(std::move(fresh));
  }
}

std::set<std::string> turn_seated_call_ids(std::span<const ToolResult> results) {
  std::set<std::string> ids;
  for (const ToolFamily* family : agent_tool_list()) {
    if (family->turn_seat == nullptr) continue;
    ids.merge(family->turn_seat->seated_call_ids(results));
  }
  return ids;
}

void reseat_turn_seats(std::vector<llm::ProviderChatMessage>& messages, const TurnSeats& seats) {
  static const std::vector<SeatedSection> kNone;
  for (const ToolFamily* family : agent_tool_list()) {
    if (family->turn_seat == nullptr) continue;
    auto held = std::find_if(seats.begin(), seats.end(),
                             [&](const TurnSeatSections& seat) { return seat.family == family->kind; });
    family->turn_seat->reseat(messages, held == seats.end() ? kNone : held->sections);
  }
}

}  // namespace quorvex::tools
