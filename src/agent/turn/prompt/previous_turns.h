#pragma once
// The previous-turns block: the earlier turns of a stored chat thread as one plain-text block a new turn
// places in its opening messages, without the tool traffic. Per turn it carries the user's message, the
// assistant's final reply and, for the ten most recent completed turns, the files the turn edited as
// compact diffs.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "agent/turn/snapshot/stored_thread.h"

namespace quorvex::tools {

// The block's title line.
inline constexpr std::string_view kPreviousTurnsTitle =
    "━━━ PREVIOUS MESSAGES FROM THIS CONVO - TOOL CALLS OMITTED FOR BREVITY ━━━";

// The block of a thread's history turns (history_turns): empty when no turn gives a piece; else the title, a
// blank line and the "[USER]", "[AssistantToUser]" and "[Edited]" pieces joined by blank lines, trimmed.
// `skip` leaves out that many of the oldest turns; `exclude_id` (trimmed, when not blank) the turn of that id.
// A search for the block that fits renders it several times from one read of the thread.
std::string render_previous_turns(std::span<const turn::StoredTurn* const> turns, std::size_t skip,
                                  const std::optional<std::string>& exclude_id);

}  // namespace quorvex::tools
