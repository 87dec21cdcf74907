#include "agent/turn/prompt/coding_agent_name.h"

#include "support/text.h"

namespace quorvex::turn {

std::string_view coding_agent_for_slot(std::optional<std::string_view> slot) {
  if (slot && ascii_lower(trim_white_space(*slot)) == "b") return "CodingAgentB";
  return "CodingAgentA";
}

}  // namespace quorvex::turn
