#pragma once
// One receipt line of a tool call: what the call created or edited, the checks and toolchains of its
// writes, what it read, queried, researched, observed, ran or did in the browser, a note, a repeat warning,
// or a mark that renders nothing. The lines of a call form an ordered list; the turn renders them as the
// text of the call's tool message and narrows them when seated files leave the conversation. A receipt line
// is a round summary item, so the lines of the calls fold into the round's summary as they are.

#include <cstdint>

#include "agent/core/round_summary_item.h"

namespace quorvex::tools::wire {

// Detail levels: 0 hides a line's content; tool results that carry content set 4.
inline constexpr std::uint8_t kShownContentLevel = kToolResultDetailLevel;
// The detail level of a browser action line.
inline constexpr std::uint8_t kBrowserActionLevel = kBrowserActionDetailLevel;

namespace receipt = ::quorvex::tools::summary;

using ReceiptLine = RoundSummaryItem;

}  // namespace quorvex::tools::wire
