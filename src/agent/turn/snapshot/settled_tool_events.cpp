#include "agent/turn/snapshot/settled_tool_events.h"

#include <set>
#include <string>

#include "support/text.h"

namespace quorvex::turn {

void note_settled_tool_events(TurnSnapshotState& state, std::span<const tools::ToolReceipt> receipts) {
  std::set<std::string, std::less<>> settled;
  for (const tools::ToolReceipt& receipt : receipts) {
    const std::string status = trimmed(receipt.status);
    if (status != "stopped" && status != "error" && status != "done") continue;
    if (std::string id = trimmed(receipt.id); !id.empty()) settled.insert(std::move(id));
    if (std::string flight = string_member(receipt.metadata, "mutationFlightId"); !flight.empty()) {
      settled.insert(std::move(flight));
    }
  }
  std::erase_if(state.running_paint_ids, [&](const std::string& id) { return settled.contains(id); });
}

}  // namespace quorvex::turn
