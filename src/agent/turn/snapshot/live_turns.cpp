#include "agent/turn/snapshot/live_turns.h"

#include <map>
#include <mutex>

#include "records/description.h"
#include "records/loose_readers.h"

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

// The turn a feed item belongs to, when it names one by a text.
struct FeedItemTurn {
  std::optional<std::string> turn_id;
};

const records::RecordDescription<FeedItemTurn>& describe(records::Tag<FeedItemTurn>) {
  using R = FeedItemTurn;
  static const auto description = records::RecordDescription<R>("FeedItemTurn")
                                      .field("turnId", &R::turn_id, records::Presence::kDefaulted,
                                             records::read_text_when_text);
  return description;
}

// What a running turn's record says of its status where it holds one.
enum class RunningStatus {
  kNone,            // nothing (an event's metadata)
  kWhereItIs,       // "running" in place of a status the object holds (the turn itself)
  kAlways,          // "running" (the turn's metadata)
};

// Takes the stop marks off one object of a kept record: "stopped", the "error" that is the cut-off text, and
// the status as `status` says.
void take_off_stop_marks(Json& object, std::string_view cut_off, RunningStatus status) {
  if (!object.is_object()) return;
  object.erase("stopped");
  if (const auto error = object.find("error"); error != object.end() && error->is_string() && *error == cut_off)
    object.erase(error);
  if (status == RunningStatus::kNone) return;
  const auto held = object.find("status");
  if (held != object.end()) {
    *held = "running";
  } else if (status == RunningStatus::kAlways) {
    object.emplace("status", "running");
  }
}

// The marks off the object's "metadata", when that is an object.
void take_off_metadata_marks(Json& holder, std::string_view cut_off, RunningStatus status) {
  if (!holder.is_object()) return;
  if (const auto metadata = holder.find("metadata"); metadata != holder.end())
    take_off_stop_marks(*metadata, cut_off, status);
}

}  // namespace

void unmark_running_event(Json& event, std::string_view cut_off) {
  take_off_metadata_marks(event, cut_off, RunningStatus::kNone);
}

void unmark_running_turn(Json& turn, std::string_view cut_off) {
  if (!turn.is_object()) return;
  take_off_metadata_marks(turn, cut_off, RunningStatus::kAlways);
  take_off_stop_marks(turn, cut_off, RunningStatus::kWhereItIs);
  for (const char* key : {"rawEvents", "raw_events"}) {
    const auto events = turn.find(key);
    if (events == turn.end() || !events->is_array()) continue;
    for (Json& event : *events) unmark_running_event(event, cut_off);
  }
}

void unmark_running_feed(std::vector<Json>& items, std::string_view thread_id, std::string_view cut_off) {
  const std::optional<std::string> running = live_turn_of_thread(thread_id);
  if (!running) return;
  for (Json& item : items) {
    if (records::read_loose_record<FeedItemTurn>(item).turn_id == running) unmark_running_event(item, cut_off);
  }
}

}  // namespace quorvex::turn
