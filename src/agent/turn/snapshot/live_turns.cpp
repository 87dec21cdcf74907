#include "agent/turn/snapshot/live_turns.h"

#include <map>
#include <mutex>

namespace quorvex::turn {
namespace {

struct LiveTurnIds {
  std::mutex mutex;
  std::map<std::string, std::string, std::less<>> ids;  // turn id: its thread
};

LiveTurnIds& live_turns() {
  static LiveTurnIds turns;
  return turns;
}

}  // namespace

void mark_turn_live(std::string_view thread_id, std::string_view turn_id) {
  if (turn_id.empty()) return;
  LiveTurnIds& turns = live_turns();
  std::lock_guard<std::mutex> lock(turns.mutex);
  turns.ids.insert_or_assign(std::string(turn_id), std::string(thread_id));
}

void unmark_turn_live(std::string_view turn_id) {
  LiveTurnIds& turns = live_turns();
  std::lock_guard<std::mutex> lock(turns.mutex);
  if (auto found = turns.ids.find(turn_id); found != turns.ids.end()) turns.ids.erase(found);
}

bool is_turn_live(std::string_view turn_id) {
  LiveTurnIds& turns = live_turns();
  std::lock_guard<std::mutex> lock(turns.mutex);
  return turns.ids.find(turn_id) != turns.ids.end();
}

std::optional<std::string> live_turn_of_thread(std::string_view thread_id) {
  LiveTurnIds& turns = live_turns();
  std::lock_guard<std::mutex> lock(turns.mutex);
  for (const auto& [turn, thread] : turns.ids)
    if (thread == thread_id) return turn;
  return std::nullopt;
}

}  // namespace quorvex::turn
