#pragma once
// The two ids a turn makes for itself: its own and the live id of its assistant message.

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvex::turn {

// "turn_" and a random version-4 UUID.
std::string mint_turn_id();
// Wake 2 and later: "<turn>:wake:<n>:assistant"; else the trimmed given id, or "assistant_<turn>".
std::string mint_assistant_live_id(std::string_view given, std::string_view turn_id,
                                   std::uint64_t wake_index);

}  // namespace quorvex::turn
