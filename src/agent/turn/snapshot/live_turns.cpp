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

namespace {

void unmark_metadata(Json& holder, std::string_view cut_off) {
  if (!holder.is_object()) return;
  const auto metadata = holder.find("metadata");
  if (metadata == holder.end() || !metadata->is_object()) return;
  metadata->erase("stopped");
  if (const auto error = metadata->find("error"); error != metadata->end() && error->is_string() && *error == cut_off)
    metadata->erase(error);
}

}  // namespace

void unmark_running_event(Json& event, std::string_view cut_off) { unmark_metadata(event, cut_off); }

void unmark_running_turn(Json& turn, std::string_view cut_off) {
  if (!turn.is_object()) return;
  unmark_metadata(turn, cut_off);
  if (auto metadata = turn.find("metadata"); metadata != turn.end() && metadata->is_object())
    (*metadata)["status"] = "running";
  if (turn.contains("status")) turn["status"] = "running";
  if (turn.contains("stopped")) turn.erase("stopped");
  if (const auto error = turn.find("error"); error != turn.end() && error->is_string() && *error == cut_off)
    turn.erase(error);
  for (const char* key : {"rawEvents", "raw_events"}) {
    const auto events = turn.find(key);
    if (events == turn.end() || !events->is_array()) continue;
    for (Json& event : *events) unmark_metadata(event, cut_off);
  }
}

void unmark_running_feed(std::vector<Json>& items, std::string_view thread_id, std::string_view cut_off) {
  const std::optional<std::string> running = live_turn_of_thread(thread_id);
  if (!running) return;
  for (Json& item : items) {
    if (!item.is_object()) continue;
    const auto id = item.find("turnId");
    if (id != item.end() && id->is_string() && *id == *running) unmark_running_event(item, cut_off);
  }
}

}  // namespace quorvex::turn
