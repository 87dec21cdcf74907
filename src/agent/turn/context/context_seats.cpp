#include "agent/turn/context/context_seats.h"

#include <utility>

#include "agent/tools/turn_seats.h"
#include "llm/context_slot_messages.h"
#include "support/text.h"
#include "agent/turn/context/step_budget.h"
#include "agent/turn/context/turn_tail.h"

namespace quorvex::turn {
namespace {

using Messages = std::vector<llm::ProviderChatMessage>;

void remove_kind(Messages& messages, std::uint8_t kind) {
  std::erase_if(messages, [kind](const llm::ProviderChatMessage& held) { return held.context_slot == kind; });
}

llm::ProviderChatMessage system_message(std::string_view text, bool cache = false) {
  llm::ProviderChatMessage message = llm::new_chat_message("system", text);
  message.cache_ephemeral = cache;
  return message;
}

void reseat_optional(TurnWorld& world, std::uint8_t kind, const std::optional<std::string>& text) {
  change_tail(world.messages, world.turn_start_mark, [&](Messages& tail) {
    remove_kind(tail, kind);
    if (text) llm::put_context_message(tail, kind, system_message(*text));
  });
}

}  // namespace

void seat_workspace_map_message(Messages& messages, std::string_view text) {
  const std::string_view map = trim_white_space(text);
  if (map.empty()) return;
  llm::put_context_message(messages, llm::kWorkspaceMapSlot, system_message(map));
}

void reseat_kind9_message(Messages& messages, std::string_view text) {
  remove_kind(messages, llm::kTurnStateSlot);
  const std::string_view note = trim_white_space(text);
  if (!note.empty()) llm::put_context_message(messages, llm::kTurnStateSlot, system_message(note, true));
}

void replace_slot_messages(Messages& messages, std::uint8_t kind, Messages seated) {
  remove_kind(messages, kind);
  for (llm::ProviderChatMessage& message : seated) {
    message.context_slot = kind;
    messages.push_back(std::move(message));
  }
}

void reseat_stance_messages(Messages& messages, std::string_view stance, std::string_view companion,
                            std::uint8_t kind) {
  remove_kind(messages, llm::kDesignStanceFirstSlot);
  remove_kind(messages, llm::kDesignStanceLaterSlot);
  for (std::string_view text : {stance, companion}) {
    const std::string_view part = trim_white_space(text);
    if (!part.empty()) llm::put_context_message(messages, kind, system_message(part));
  }
}

void unseat_workspace_map(TurnWorld& world) {
  change_tail(world.messages, world.turn_start_mark, [](Messages& tail) { remove_kind(tail, llm::kWorkspaceMapSlot); });
}

void reseat_workspace_map(TurnWorld& world, std::string_view text) {
  change_tail(world.messages, world.turn_start_mark, [&](Messages& tail) { seat_workspace_map_message(tail, text); });
}

void reseat_workspace_map(TurnWorld& world, const workspace::WorkspaceMap& map) {
  std::string text = trimmed(map.workspace_file_tree);
  if (map.policy_problem) text = join_texts(std::vector<std::string>{text, *map.policy_problem}, "\n\n");
  reseat_workspace_map(world, text);
}

void unseat_browser_live(TurnWorld& world) {
  change_tail(world.messages, world.turn_start_mark, [](Messages& tail) { remove_kind(tail, llm::kBrowserLiveSlot); });
}

void reseat_browser_live(TurnWorld& world, const std::optional<std::string>& text) {
  reseat_optional(world, llm::kBrowserLiveSlot, text);
}

void reseat_terminal_status_board(TurnWorld& world, const std::optional<std::string>& text) {
  reseat_optional(world, llm::kTerminalBoardSlot, text);
}

void reseat_context_in_tail(TurnWorld& world, const tools::TurnSeats& seats,
                            std::size_t edit_rounds) {
  change_tail(world.messages, world.turn_start_mark, [&](Messages& tail) {
    tools::reseat_turn_seats(tail, edit_rounds <= 1 ? seats : tools::TurnSeats{});
  });
}

void reseat_stance_in_tail(TurnWorld& world, std::string_view stance, std::string_view companion,
                           std::uint8_t kind) {
  change_tail(world.messages, world.turn_start_mark,
              [&](Messages& tail) { reseat_stance_messages(tail, stance, companion, kind); });
}

void reseat_nudge_in_tail(TurnWorld& world, std::string_view text) {
  change_tail(world.messages, world.turn_start_mark, [&](Messages& tail) {
    Messages nudge;
    nudge.push_back(system_message(text));
    replace_slot_messages(tail, llm::kGateInstructionSlot, std::move(nudge));
  });
}

void reseat_kind9_in_tail(TurnWorld& world, std::string_view text) {
  change_tail(world.messages, world.turn_start_mark, [&](Messages& tail) { reseat_kind9_message(tail, text); });
}

void reseat_next_move_in_tail(TurnWorld& world, std::string_view date_line) {
  change_tail(world.messages, world.turn_start_mark, [&](Messages& tail) {
    llm::put_context_message(tail, llm::kCurrentDateSlot, system_message(next_move_notice(date_line)));
  });
}

void normalize_tail_messages(TurnWorld& world, bool lift_seats) {
  change_tail(world.messages, world.turn_start_mark, [&](Messages& tail) {
    tail = lift_seats ? llm::normalize_context_messages(std::move(tail))
                      : llm::order_context_messages(std::move(tail));
  });
}

void seat_design_stance(TurnWorld& world, std::string_view rendered_stance, std::uint64_t wake_index, bool render) {
  const std::uint8_t kind = wake_index < 2 ? llm::kDesignStanceFirstSlot : llm::kDesignStanceLaterSlot;
  reseat_stance_in_tail(world, render ? rendered_stance : std::string_view(), "", kind);
}

}  // namespace quorvex::turn
