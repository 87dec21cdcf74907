#include "agent/turn/snapshot/live_turns.h"

#include <mutex>
#include <set>

namespace quorvex::turn {
namespace {

struct LiveTurns {
  std::mutex mutex;
  std::set<std::string, std::less<>> ids;
};

LiveTurns& live_turns() {
  static LiveTurns turns;
  return turns;
}

}  // namespace

void mark_turn_live(std::string_view turn_id) {
  if (turn_id.empty()) return;
  LiveTurns& turns = live_turns();
  std::lock_guard<std::mutex> lock(turns.mutex);
  turns.ids.emplace(turn_id);
}

void unmark_turn_live(std::string_view turn_id) {
  LiveTurns& turns = live_turns();
  std::lock_guard<std::mutex> lock(turns.mutex);
  if (auto found = turns.ids.find(turn_id); found != turns.ids.end()) turns.ids.erase(found);
}

bool is_turn_live(std::string_view turn_id) {
  LiveTurns& turns = live_turns();
  std::lock_guard<std::mutex> lock(turns.mutex);
  return turns.ids.find(turn_id) != turns.ids.end();
}

}  // namespace quorvex::turn
