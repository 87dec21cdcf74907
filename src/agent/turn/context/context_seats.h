#pragma once
// The context seats of a running turn's conversation: the sections that change while the turn runs (loaded
// skills, terminal board, live browser, workspace map, turn-state note, date notices, design stance,
// continuation nudge), each one system message in its context slot. Re-seating replaces the message of its
// slot instead of adding a copy. The list operations work on any list; the tail operations apply them to
// the current turn's tail of the world's messages (from its start mark on), never to earlier exchanges.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "llm/provider_chat_message.h"
#include "agent/core/tool_turn_seat.h"
#include "agent/turn/world/turn_world.h"
#include "workspace/workspace_map_mint.h"

namespace quorvex::turn {

// Trims the text; a blank one changes nothing (a seated map stays). Otherwise seats it as the workspace map.
void seat_workspace_map_message(std::vector<llm::ProviderChatMessage>& messages, std::string_view text);

// Clears the turn-state slot, then seats the trimmed text there with the cache mark set when it is not blank.
void reseat_kind9_message(std::vector<llm::ProviderChatMessage>& messages, std::string_view text);

// Removes every message of the kind, then appends the messages with their slot set to the kind.
void replace_slot_messages(std::vector<llm::ProviderChatMessage>& messages, std::uint8_t kind,
                           std::vector<llm::ProviderChatMessage> seated);

// Clears both design-stance slots, then seats the non-blank texts (the stance trimmed, first) as one group
// of the kind (11 or 12).
void reseat_stance_messages(std::vector<llm::ProviderChatMessage>& messages, std::string_view stance,
                            std::string_view companion, std::uint8_t kind);

// Tail operations.
void unseat_workspace_map(TurnWorld& world);
void reseat_workspace_map(TurnWorld& world, std::string_view text);
// The minted map as the turn seats it: its text and, when the AI file policy could not be read, the sentence
// saying why (so the model can tell the user what it cannot see).
void reseat_workspace_map(TurnWorld& world, const workspace::WorkspaceMap& map);
void unseat_browser_live(TurnWorld& world);
// Clears the slot; a given text, even an empty one, is seated unchanged.
void reseat_browser_live(TurnWorld& world, const std::optional<std::string>& text);
void reseat_terminal_status_board(TurnWorld& world, const std::optional<std::string>& text);
// What the tool families keep seated (the loaded skills) accompanies a turn until its second editing round:
// with more edit rounds their slots are only cleared.
void reseat_context_in_tail(TurnWorld& world, const tools::TurnSeats& seats,
                            std::size_t edit_rounds);
void reseat_stance_in_tail(TurnWorld& world, std::string_view stance, std::string_view companion,
                           std::uint8_t kind);
// The text (not trimmed) as the one gate-instruction message.
void reseat_nudge_in_tail(TurnWorld& world, std::string_view text);
void reseat_kind9_in_tail(TurnWorld& world, std::string_view text);
// Seats the next-move notice, headed by the user's date line, as the date seat.
void reseat_next_move_in_tail(TurnWorld& world, std::string_view date_line);
// The canonical order of the tail; with `lift_seats` (Roduzazed-driven turns) CURRENT VERSIONS and the
// turn-state note first.
void normalize_tail_messages(TurnWorld& world, bool lift_seats);

// The design stance of the round: the rendered stance text while `render` is set (else empty), under kind
// 11 before the second request and kind 12 after it; both slots are cleared first.
void seat_design_stance(TurnWorld& world, std::string_view rendered_stance, std::uint64_t wake_index, bool render);

}  // namespace quorvex::turn
