#pragma once
// The live id of a turn's assistant message, as feed records and the window name it.

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvex::turn {

// For a wake index of 2 or more "<turn id>:wake:<index>:assistant"; otherwise the given live id
// trimmed, when not blank; otherwise "assistant_<turn id>".
std::string mint_assistant_live_id(std::string_view assistant_live_id, std::string_view turn_id,
                                   std::uint32_t wake_index);

}  // namespace quorvex::turn
