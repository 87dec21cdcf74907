#pragma once
// The opening input a turn last read (its instruction files, file policy and memories), with how the
// files it looked at stood. A rebuild of the conversation after a tool round takes the kept input while
// they stand as they stood, rather than listing the folder, loading the policy, resolving the memory
// paths and reading every file again; a round that may have changed the tree (the map's rule, as
// round_leaves_tree says) lets it go, and so does any change of the files' status or of the folder's
// tree generation.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "agent/turn/turn_world_mint.h"
#include "agent/turn/world/turn_opening_input.h"
#include "records/chat_lane_records.h"
#include "workspace/tree_generations.h"

namespace quorvex::host_turn {

struct TurnOpeningKeep {
  std::string stamp;  // how the files looked at stood before they were read; empty: not yet held
  std::vector<std::filesystem::path> looked_at;
  std::optional<records::ChatBinding> binding;  // the chat's folders the memory paths were resolved against
  turn::TurnOpeningInput input;
};

using OpeningRead = std::function<turn::TurnOpeningInput(turn::OpeningReads* reads)>;

// The kept input when its files stand as they stood and the chat is bound as it was, else `read`'s. What a read looked at is kept with it;
// the input is held from the next read on whose files are the same, stamped before it read them, their
// times settled (a file changed in the last two seconds may change again within the same tick of the file
// system's clock). A read that could not tell every file it looked at keeps nothing.
turn::TurnOpeningInput kept_or_read_opening(std::optional<TurnOpeningKeep>& kept,
                                            workspace::TreeGenerations* generations, const std::string& root,
                                            const std::optional<records::ChatBinding>& binding, const OpeningRead& read,
                                            std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace quorvex::host_turn
