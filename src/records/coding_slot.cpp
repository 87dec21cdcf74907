#include "records/coding_slot.h"

#include "support/text.h"

namespace quorvex::records {

bool is_slot_b(std::string_view slot) { return ascii_lower(trim_white_space(slot)) == "b"; }

std::string_view coding_agent_for_slot(std::optional<std::string_view> slot) {
  return slot && is_slot_b(*slot) ? "CodingAgentB" : "CodingAgentA";
}

}  // namespace quorvex::records
