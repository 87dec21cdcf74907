#pragma once
// The bookkeeping of the faces still running as a turn's tool rounds settle: the seal withdraws
// whatever is left of them.

#include <span>

#include "agent/core/round/tool_receipt.h"
#include "agent/turn/snapshot/turn_snapshot_state.h"

namespace quorvex::turn {

// Takes out of the running paint ids the id and the metadata.mutationFlightId of every receipt of a
// round whose trimmed status is "stopped", "error" or "done".
void note_settled_tool_events(TurnSnapshotState& state, std::span<const tools::ToolReceipt> receipts);

}  // namespace quorvex::turn
