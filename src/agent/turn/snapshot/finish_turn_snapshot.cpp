#include "agent/turn/snapshot/finish_turn_snapshot.h"

#include "brain/queued_send_taking.h"
#include "brain/turn_upsert.h"
#include "paths/brain_paths.h"
#include "support/text.h"
#include "agent/turn/snapshot/turn_keep_ledger.h"
#include "agent/turn/snapshot/turn_record.h"

namespace quorvex::turn {

void finish_turn_snapshot(const TurnStoreAccess& access, TurnSnapshotState& state, std::string_view turn_id,
                          std::string_view status, const std::optional<std::string>& error, TurnKeepLedger* kept) {
  const std::string kept_id = trimmed(state.turn_id);
  if (std::string adopted = trimmed(turn_id); !adopted.empty()) state.turn_id = std::move(adopted);
  state.turn_id = trimmed(state.turn_id);
  if (state.turn_id.empty()) return;
  // A turn kept under the id it ends with: only what differs from the kept record is written.
  if (kept != nullptr && state.turn_id == kept_id &&
      finish_turn_rows(access, state, turn_end_metadata(status, error), *kept)) {
    state.sent_message_texts.clear();
    return;
  }

  auto db_path = paths::workspace_history_db_path(access.app, state.workspace_root);
  if (!db_path.ok()) return;

  const Json record = snapshot_turn_record(state, turn_end_metadata(status, error));

  auto store = access.stores.open(*db_path);
  if (!store.ok()) return;
  (void)brain::upsert_brain_turn(**store, state.thread_id, record, &state.sent_message_texts,
                                 state.queued_send_key.value_or(std::string()));
  state.sent_message_texts.clear();
}

void let_queued_send_go(const TurnStoreAccess& access, const TurnSnapshotState& state) {
  if (!state.queued_send_key) return;
  auto db_path = paths::workspace_history_db_path(access.app, state.workspace_root);
  if (!db_path.ok()) return;
  auto store = access.stores.open(*db_path);
  if (!store.ok()) return;
  (void)brain::drop_queued_send(**store, state.thread_id, *state.queued_send_key);
}

void keep_turn_snapshot(const TurnStoreAccess& access, TurnSnapshotState state, const std::string& text,
                        const std::string& reasoning, const std::string& error) {
  TurnKeepLedger nothing_stored;
  (void)keep_turn_rows(access, take_turn_keep_source(state, nothing_stored), text, reasoning, error, nothing_stored);
}

}  // namespace quorvex::turn
