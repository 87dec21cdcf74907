#include "agent/turn/world/turn_ids.h"

#include "support/text.h"
#include "support/uuid.h"

namespace quorvex::turn {

std::string mint_turn_id() { return "turn_" + new_uuid_v4(); }

std::string mint_assistant_live_id(std::string_view given, std::string_view turn_id,
                                   std::uint64_t wake_index) {
  if (wake_index >= 2) {
    return std::string(turn_id) + ":wake:" + std::to_string(wake_index) + ":assistant";
  }
  std::string id = trimmed(given);
  if (!id.empty()) return id;
  return "assistant_" + std::string(turn_id);
}

}  // namespace quorvex::turn
