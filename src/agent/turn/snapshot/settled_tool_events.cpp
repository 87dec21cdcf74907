#include "agent/turn/snapshot/settled_tool_events.h"

#include <set>
#include <string>

#include "support/text.h"

namespace quorvex::turn {

void note_settled_tool_events(TurnSnapshotState& state, const Json& round_result) {
  if (!round_result.is_object()) return;
  const auto events = round_result.find("toolEvents");
  if (events == round_result.end() || !events->is_array()) return;
  std::set<std::string, std::less<>> settled;
  for (const Json& event : *events) {
    const std::string status = string_member(event, "status");
    if (status != "stopped" && status != "error" && status != "done") continue;
    if (std::string id = string_member(event, "id"); !id.empty()) settled.insert(std::move(id));
    if (event.contains("metadata")) {
      if (std::string flight = string_member(event["metadata"], "mutationFlightId"); !flight.empty()) {
        settled.insert(std::move(flight));
      }
    }
  }
  std::erase_if(state.running_paint_ids, [&](const std::string& id) { return settled.contains(id); });
}

}  // namespace quorvex::turn
