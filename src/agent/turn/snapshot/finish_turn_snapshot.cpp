#include "agent/turn/snapshot/finish_turn_snapshot.h"

#include "brain/turn_upsert.h"
#include "paths/brain_paths.h"
#include "records/member_readers.h"
#include "support/text.h"
#include "support/time.h"
#include "agent/turn/snapshot/turn_record.h"

namespace quorvex::turn {

namespace {

constexpr std::string_view kStoppedByYou = "Stopped by you.";

// The last assistant event of a stopped turn says so.
void mark_last_assistant_stopped(Json& raw_events, const std::optional<std::string>& error) {
  if (!raw_events.is_array()) return;
  for (auto event = raw_events.rbegin(); event != raw_events.rend(); ++event) {
    if (!event->is_object() || string_member(*event, "role") != "assistant") continue;
    Json& metadata = (*event)["metadata"];
    if (metadata.is_null()) metadata = Json::object();
    if (!metadata.is_object()) return;
    const std::string reason = error ? trimmed(*error) : std::string();
    metadata["stopped"] = true;
    metadata["error"] = reason.empty() ? std::string(kStoppedByYou) : reason;
    if (!records::non_blank_string_member(metadata, "turnCompletedAt")) metadata["turnCompletedAt"] = now_rfc3339();
    return;
  }
}

}  // namespace

void finish_turn_snapshot(const TurnStoreAccess& access, TurnSnapshotState& state, std::string_view turn_id,
                          std::string_view status, const std::optional<std::string>& error) {
  if (std::string adopted = trimmed(turn_id); !adopted.empty()) state.turn_id = std::move(adopted);
  state.turn_id = trimmed(state.turn_id);
  if (state.turn_id.empty()) return;

  auto db_path = paths::workspace_history_db_path(access.app, state.workspace_root);
  if (!db_path.ok()) return;

  Json record = snapshot_turn_record(state);
  Json metadata = Json::object();
  write_turn_status_metadata(status, error, metadata);
  record["metadata"] = std::move(metadata);
  if (status == "cancelled") mark_last_assistant_stopped(record["rawEvents"], error);

  auto store = access.stores.open(*db_path);
  if (!store.ok()) return;
  (void)brain::upsert_brain_turn(**store, state.thread_id, record);
}

}  // namespace quorvex::turn
