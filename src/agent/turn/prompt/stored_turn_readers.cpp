#include "agent/turn/prompt/stored_turn_readers.h"

#include <utility>

namespace quorvex::tools {

std::vector<HistoryTurn> read_history_turns(const Json& thread, bool drop_all) {
  std::vector<HistoryTurn> turns;
  if (!thread.is_object() || drop_all) return turns;
  auto found = thread.find("turns");
  if (found == thread.end() || !found->is_array()) return turns;
  const Json& all = *found;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Json& turn = all[i];
    StoredTurn stored = read_stored_turn(turn);
    if (i + 1 == all.size() && !stored.completed) continue;
    if (stored.driver == records::TurnDriver::kOrchestrator) continue;
    turns.push_back({&turn, std::move(stored)});
  }
  return turns;
}

std::vector<const Json*> collect_history_turns(const Json& thread, bool drop_all, std::size_t skip) {
  const std::vector<HistoryTurn> history = read_history_turns(thread, drop_all);
  std::vector<const Json*> turns;
  for (std::size_t i = std::min(skip, history.size()); i < history.size(); ++i) turns.push_back(history[i].turn);
  return turns;
}

}  // namespace quorvex::tools
