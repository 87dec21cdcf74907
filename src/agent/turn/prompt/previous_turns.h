#pragma once
// The previous-turns block: the earlier turns of a stored chat thread as one plain-text block a new turn
// places in its opening messages, without the tool traffic. Per turn it carries the user's message, the
// assistant's final reply and, for the ten most recent completed turns, the files the turn edited as
// compact diffs.

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "support/json.h"
#include "agent/turn/prompt/stored_turn_readers.h"

namespace quorvex::tools {

// The block's title line.
inline constexpr std::string_view kPreviousTurnsTitle =
    "━━━ PREVIOUS MESSAGES FROM THIS CONVO - TOOL CALLS OMITTED FOR BREVITY ━━━";

// Empty when `omit` is set or no turn gives a piece; else the title, a blank line and the "[USER]",
// "[AssistantToUser]" and "[Edited]" pieces joined by blank lines, trimmed. `skip` leaves out that many of
// the oldest listed turns; `exclude_id` (trimmed, when not blank) the turn of that id.
std::string render_previous_turns(const Json& thread, bool omit, std::size_t skip,
                                  const std::optional<std::string>& exclude_id);

// The same block of history turns read once (read_history_turns), without the first `skip` of them: a
// search for the block that fits renders it several times from one read of the thread.
std::string render_previous_turns(std::span<const HistoryTurn> turns, std::size_t skip,
                                  const std::optional<std::string>& exclude_id);

}  // namespace quorvex::tools
