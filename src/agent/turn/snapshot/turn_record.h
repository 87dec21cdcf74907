#pragma once
// The stored turn a finished host turn leaves in its thread: the user message, one assistant event per
// round that said something, the tool events of each round, the usage and the model-call traces; and
// what a stored turn of a thread says of itself, read back once into its record (stored_thread.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/description.h"
#include "records/turn_policy.h"
#include "support/json.h"
#include "agent/turn/snapshot/stored_thread.h"
#include "agent/turn/snapshot/turn_snapshot_state.h"

namespace quorvex::turn {

// What the model reads after a reply of its own that a failure cut short (the assistant event marked
// "cutShort"): the text that came, then this note.
inline constexpr std::string_view kCutReplyNote =
    "[This reply was cut off: the provider's stream ended before the model finished it.]";

// {modelContent (trimmed, when not blank and not the trimmed user text), and viaRoduzazed, humanProxy
// and actor "roduzazed" for a turn the Roduzazed drives}; {} when none applies.
Json snapshot_user_metadata(const TurnSnapshotState& state);

// How a turn ended, as the metadata of its stored record says: the status, stopped true for
// "cancelled", the error (unchanged) when one is given, and live true (written only then) for the record a
// turn keeps while it still runs (turn_keep_ledger.h).
struct TurnEndMetadata {
  std::string status;
  bool stopped = false;
  std::optional<std::string> error;
  bool live = false;
};

const records::RecordDescription<TurnEndMetadata>& describe(records::Tag<TurnEndMetadata>);

TurnEndMetadata turn_end_metadata(std::string_view status, const std::optional<std::string>& error);

// {id, userMessage, startedAt, completedAt, model, toolCount, tokenUsage, rawEvents, modelCallTraces,
// metadata}; the state's traces are moved into the record. A stopped turn's last assistant event is
// marked stopped with the error (trimmed; "Stopped by you." when blank or none) and, unless it has a
// non-blank one, a completion time.
Json snapshot_turn_record(TurnSnapshotState& state, const TurnEndMetadata& end);

// The pieces snapshot_turn_record is made of, for a writer that stores a turn's events a few at a time.
// The user's "message" event, the first of the turn's events.
Json turn_user_event(const TurnSnapshotState& state);
// The events of round `index` (0-based) of `state`: its assistant message when `segment` said something
// (with the closing metadata of the turn completed at `completed_at` when that is given: the last round that
// spoke), then the feed items of its tool events.
void append_round_events(std::vector<Json>& events, const TurnSnapshotState& state, const AssistantSegment& segment,
                         std::size_t index, const std::string* completed_at);
// The record of the turn with these events and traces (the state's own segments and traces not read).
Json turn_record_of(const TurnSnapshotState& state, const TurnEndMetadata& end, std::string completed_at,
                    std::vector<Json> raw_events, std::vector<Json> model_call_traces);
// The last of the segments that said something.
std::optional<std::size_t> last_spoken_round(const std::vector<AssistantSegment>& segments);
// An object event whose role (trimmed) is "assistant".
bool is_assistant_event(const Json& event);
// An object event whose type is "tool_call".
bool is_tool_call_event(const Json& event);
// The marks of a stopped turn's last assistant event: stopped, the error (trimmed; "Stopped by you." when
// blank or none) and, unless its metadata has a non-blank one, a completion time; nothing when its
// metadata is neither null nor an object.
void mark_event_stopped(Json& event, const std::optional<std::string>& error);

// The reason a failed turn ended with (trimmed); none for a turn that did not fail or gave none.
std::optional<std::string> failure_reason(const TurnEndMetadata& end);
// Marks an assistant event with the failure its turn ended with, which the chat shows on the turn
// after a reload or a restart as it did while the turn ran.
void mark_event_failed(Json& event, const std::string& reason);
// The assistant event, without text, of a turn that failed or stopped before it said anything, which
// carries the turn's end for the chat (a later turn's model reads no reply from it).
Json silent_reply_event(const TurnSnapshotState& state, std::size_t rounds, const std::string& completed_at);
// A silent reply event (above) of a turn kept as it runs: the text-less assistant event whose stop mark
// is the `cut_off` error a kept record carries.
bool is_silent_cut_off(const Json& event, std::string_view cut_off);

// What a stored turn (a "turns" entry of a stored thread) says of itself, read once.
StoredTurn read_stored_turn(const Json& turn);

// The turns of a stored thread (the brain store's thread object with its "turns"), each read once; a value
// that is not such an object has none.
StoredThread read_stored_thread(const Json& thread);

}  // namespace quorvex::turn
