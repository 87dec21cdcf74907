#pragma once
// A running turn kept in its thread round by round. The first keep stores the whole record; each later one
// writes only what changed since: the turn's own row, the events of the rounds the thread does not hold yet
// (and of the reply still streaming), and the few earlier events whose marks moved (the closing metadata of
// the last round that spoke, the cut-off mark of the last assistant event). A keep's write grows with what is
// new, not with the turn; the rows the thread holds are those a whole record written at that moment would give.
// The ledger says what the thread holds; a write the store refuses, or a thread that no longer holds what the
// ledger says, starts it over with a whole record.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agent/turn/snapshot/finish_turn_snapshot.h"
#include "agent/turn/snapshot/turn_record.h"
#include "agent/turn/snapshot/turn_snapshot_state.h"
#include "support/json.h"

namespace quorvex::turn {

struct TurnKeepLedger {
  struct Event {
    bool assistant = false;  // is_assistant_event
    bool tool_call = false;  // of type "tool_call"
  };
  bool stored = false;               // the thread holds the turn as below
  std::size_t settled_rounds = 0;    // rounds stored as they stand
  std::vector<std::size_t> round_first;  // the first event of each settled round, and then the end of theirs
  std::vector<Event> events;         // every stored event: the user's, the settled rounds', any streaming
  std::vector<bool> spoken;          // whether each settled round said something
  std::optional<std::size_t> closing_event;       // stored with the closing metadata
  std::optional<std::size_t> stopped_event;       // stored with the cut-off mark
};

// What a keep reads of the running turn: its own fields, and of its rounds those the ledger cannot do
// without (every one for a ledger that holds nothing). Taken on the turn's own thread; planned elsewhere.
struct TurnKeepSource {
  TurnSnapshotState head;  // the turn without its rounds, traces and sent texts
  std::size_t round_count = 0;
  std::vector<std::pair<std::size_t, AssistantSegment>> rounds;  // by index, ascending
};

TurnKeepSource take_turn_keep_source(const TurnSnapshotState& state, const TurnKeepLedger& ledger);

// Stores the turn as `source` has it (and `text` and `reasoning` as the round still streaming, when the
// text is not blank), a turn cut off with `error` and marked "live", and brings the ledger up to date.
// False when nothing could be stored; the thread then holds what it held and the ledger says so. `state`, the
// turn itself when it does not change while this runs, is read only when the thread must be given the whole
// record and the source lacks rounds for it; without it such a record waits for the next keep.
bool keep_turn_rows(const TurnStoreAccess& access, const TurnKeepSource& source, const std::string& text,
                    const std::string& reasoning, const std::string& error, TurnKeepLedger& ledger,
                    const TurnSnapshotState* state = nullptr);

// The same with the round still open given whole: its text and reasoning so far and the cards of its calls
// (a round that waits on the user), kept when its text is not blank or it holds a card.
bool keep_turn_rows(const TurnStoreAccess& access, const TurnKeepSource& source, const AssistantSegment& open,
                    const std::string& error, TurnKeepLedger& ledger, const TurnSnapshotState* state = nullptr);

// Stores the turn's final record over what the ledger says its thread holds of it: the changed rows and the
// turn's traces (moved out of the state on success), ended as `end` says. False when the ledger holds nothing or
// the thread holds something else; nothing is written then, and the caller stores the record whole.
bool finish_turn_rows(const TurnStoreAccess& access, TurnSnapshotState& state, const TurnEndMetadata& end,
                      TurnKeepLedger& ledger);

}  // namespace quorvex::turn
