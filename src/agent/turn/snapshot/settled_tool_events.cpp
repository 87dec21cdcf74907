#include "agent/turn/snapshot/settled_tool_events.h"

#include <optional>
#include <set>
#include <string>

#include "records/loose_readers.h"
#include "support/text.h"

namespace quorvex::turn {
namespace {

// The edit flight a receipt's metadata names, when it names one.
struct FlightMark {
  std::optional<std::string> mutation_flight_id;
};

const records::RecordDescription<FlightMark>& describe(records::Tag<FlightMark>) {
  using R = FlightMark;
  static const auto description = records::RecordDescription<R>("FlightMark")
                                      .field("mutationFlightId", &R::mutation_flight_id,
                                             records::Presence::kDefaulted, records::read_text_when_text);
  return description;
}

}  // namespace

void note_settled_tool_events(TurnSnapshotState& state, std::span<const tools::ToolReceipt> receipts) {
  std::set<std::string, std::less<>> settled;
  for (const tools::ToolReceipt& receipt : receipts) {
    const std::string status = trimmed(receipt.status);
    if (status != "stopped" && status != "error" && status != "done") continue;
    if (std::string id = trimmed(receipt.id); !id.empty()) settled.insert(std::move(id));
    const FlightMark mark = records::read_loose_record<FlightMark>(receipt.metadata);
    if (std::string flight = trimmed(mark.mutation_flight_id.value_or("")); !flight.empty()) {
      settled.insert(std::move(flight));
    }
  }
  std::erase_if(state.running_paint_ids, [&](const std::string& id) { return settled.contains(id); });
}

}  // namespace quorvex::turn
