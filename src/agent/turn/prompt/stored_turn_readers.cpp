#include "agent/turn/prompt/stored_turn_readers.h"

namespace quorvex::tools {

std::vector<const turn::StoredTurn*> history_turns(const turn::StoredThread& thread) {
  std::vector<const turn::StoredTurn*> turns;
  const std::vector<turn::StoredTurn>& all = thread.turns;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const turn::StoredTurn& turn = all[i];
    if (i + 1 == all.size() && !turn.completed) continue;
    if (turn.driver == records::TurnDriver::kOrchestrator) continue;
    turns.push_back(&turn);
  }
  return turns;
}

}  // namespace quorvex::tools
