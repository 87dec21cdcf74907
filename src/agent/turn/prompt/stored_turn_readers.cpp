#include "agent/turn/prompt/stored_turn_readers.h"

namespace quorvex::tools {

std::vector<const Json*> collect_history_turns(const Json& thread, bool drop_all, std::size_t skip) {
  std::vector<const Json*> turns;
  if (!thread.is_object() || drop_all) return turns;
  auto found = thread.find("turns");
  if (found == thread.end() || !found->is_array()) return turns;
  const Json& all = *found;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Json& turn = all[i];
    const StoredTurn stored = read_stored_turn(turn);
    if (i + 1 == all.size() && !stored.completed) continue;
    if (stored.driver == records::TurnDriver::kOrchestrator) continue;
    turns.push_back(&turn);
  }
  if (skip > 0) turns.erase(turns.begin(), turns.begin() + static_cast<std::ptrdiff_t>(std::min(skip, turns.size())));
  return turns;
}

}  // namespace quorvex::tools
