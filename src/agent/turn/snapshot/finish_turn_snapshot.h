#pragma once
// Storing a finished host turn: its record, with the status the turn ended in, upserted into the
// thread it belongs to in the workspace's brain store. A turn that cannot be stored is dropped without
// a word to the turn or the window. The write blocks: callers on a runtime worker hand it to the
// blocking pool.

#include <optional>
#include <string>
#include <string_view>

#include "brain/history_stores.h"
#include "ports/app_paths.h"
#include "agent/turn/snapshot/turn_snapshot_state.h"

namespace quorvex::turn {

struct TurnKeepLedger;

// Where a turn is stored: the app's folders (to find the workspace's brain store) and the owner of the
// open stores.
struct TurnStoreAccess {
  const ports::AppPaths& app;
  brain::HistoryStores& stores;
};

// Adopts the trimmed turn id when it is not blank; stores nothing when the state's turn id is blank.
// The record's metadata gets status, stopped (for "cancelled") and error (when given); a cancelled turn's
// last assistant event is marked stopped with the error (or "Stopped by you.") and a completion time.
// `kept`: what the running turn kept in its thread (turn_keep_ledger.h), when it did; only the rows that
// differ from it are written then.
void finish_turn_snapshot(const TurnStoreAccess& access, TurnSnapshotState& state, std::string_view turn_id,
                          std::string_view status, const std::optional<std::string>& error,
                          TurnKeepLedger* kept = nullptr);

// A turn that ends without storing anything (stopped before it opened) saves no message: the queued one it
// was sent from (`state.queued_send_key`) leaves the chat's kept queue all the same, as the stop dropped it.
void let_queued_send_go(const TurnStoreAccess& access, const TurnSnapshotState& state);

// Stores what a running turn has so far (`state`, with `text` and `reasoning` as the round still streaming
// when not blank) as a turn that ended with `error`, its metadata marked "live": the record a process that
// ends without a word leaves behind. Its traces are not kept; the turn's final record replaces it. The whole
// record is written; a turn kept again and again keeps a ledger of what it stored (turn_keep_ledger.h).
void keep_turn_snapshot(const TurnStoreAccess& access, TurnSnapshotState state, const std::string& text,
                        const std::string& reasoning, const std::string& error);

}  // namespace quorvex::turn
