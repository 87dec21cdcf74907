#include "agent/turn/live_reads/running_record_reads.h"

#include <optional>
#include <vector>
#include <string>

#include "agent/turn/live_reads/running_wait_cards.h"
#include "agent/turn/snapshot/live_turns.h"
#include "agent/turn/snapshot/turn_record.h"
#include "records/description.h"
#include "records/loose_readers.h"

namespace quorvex::turn {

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
  show_wait_card_running(event);
}

void unmark_running_turn(Json& turn, std::string_view cut_off) {
  if (!turn.is_object()) return;
  take_off_metadata_marks(turn, cut_off, RunningStatus::kAlways);
  take_off_stop_marks(turn, cut_off, RunningStatus::kWhereItIs);
  for (const char* key : {"rawEvents", "raw_events"}) {
    const auto events = turn.find(key);
    if (events == turn.end() || !events->is_array()) continue;
    drop_silent_cut_offs(*events, cut_off);
    for (Json& event : *events) take_off_metadata_marks(event, cut_off, RunningStatus::kNone);
    show_wait_events_running(*events);
  }
}

void drop_silent_cut_offs(Json& events, std::string_view cut_off) {
  if (!events.is_array()) return;
  auto& list = events.get_ref<Json::array_t&>();
  std::erase_if(list, [cut_off](const Json& event) { return is_silent_cut_off(event, cut_off); });
}

void unmark_running_feed(std::vector<Json>& items, std::string_view thread_id, std::string_view cut_off) {
  const std::optional<std::string> running = live_turn_of_thread(thread_id);
  if (!running) return;
  const auto of_running = [&](const Json& item) { return records::read_loose_record<FeedItemTurn>(item).turn_id == running; };
  std::erase_if(items, [&](const Json& item) { return of_running(item) && is_silent_cut_off(item, cut_off); });
  for (Json& item : items) {
    if (of_running(item)) unmark_running_event(item, cut_off);
  }
}

}  // namespace quorvex::turn
