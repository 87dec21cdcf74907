#include "turn/stream/assistant_live_id.h"

#include "support/text.h"

namespace quorvex::turn {

std::string mint_assistant_live_id(std::string_view assistant_live_id, std::string_view turn_id,
                                   std::uint32_t wake_index) {
  if (wake_index >= 2) {
    return std::string(turn_id) + ":wake:" + std::to_string(wake_index) + ":assistant";
  }
  std::string_view given = trim_white_space(assistant_live_id);
  if (!given.empty()) return std::string(given);
  return "assistant_" + std::string(turn_id);
}

}  // namespace quorvex::turn
