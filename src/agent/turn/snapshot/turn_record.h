#pragma once
// The stored turn a finished host turn leaves in its thread: the user message, one assistant event per
// round that said something, the tool events of each round, the usage and the model-call traces; and
// what a stored turn of a thread says of itself, read back once into a record.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/description.h"
#include "records/turn_policy.h"
#include "support/json.h"
#include "agent/turn/snapshot/turn_snapshot_state.h"

namespace quorvex::turn {

// {modelContent (trimmed, when not blank and not the trimmed user text), and viaRoduzazed, humanProxy
// and actor "roduzazed" for a turn the Roduzazed drives}; {} when none applies.
Json snapshot_user_metadata(const TurnSnapshotState& state);

// How a turn ended, as the metadata of its stored record says: the status, stopped true for
// "cancelled", and the error (unchanged) when one is given.
struct TurnEndMetadata {
  std::string status;
  bool stopped = false;
  std::optional<std::string> error;
};

const records::RecordDescription<TurnEndMetadata>& describe(records::Tag<TurnEndMetadata>);

TurnEndMetadata turn_end_metadata(std::string_view status, const std::optional<std::string>& error);

// {id, userMessage, startedAt, completedAt, model, toolCount, tokenUsage, rawEvents, modelCallTraces,
// metadata}; the state's traces are moved into the record. A stopped turn's last assistant event is
// marked stopped with the error (trimmed; "Stopped by you." when blank or none) and, unless it has a
// non-blank one, a completion time.
Json snapshot_turn_record(TurnSnapshotState& state, const TurnEndMetadata& end);

// What a stored turn (a "turns" entry of a stored thread) says of itself.
struct StoredTurn {
  std::string id;          // "" when not a text
  bool completed = false;  // "completedAt" is a text
  // The trimmed metadata.status, else the turn's own "status" (the store spreads a turn's stored
  // metadata over the turn itself; a nested object counts first); "" when that is not a text.
  std::string status;
  // kOrchestrator: metadata.roduzazedDriven true on the turn or its "userMessage".
  records::TurnDriver driver = records::TurnDriver::kUser;
  // metadata.roduzazedSlot of the turn, else of its "userMessage" (a text, not blank).
  std::optional<std::string> coding_slot;
  // metadata.liteInterject true on the turn, its "userMessage" or its user message event.
  bool lite_interject = false;
  // The user message's metadata says a proxy wrote it: viaRoduzazed or humanProxy true, or actor
  // "roduzazed".
  bool user_message_by_proxy = false;
  std::string user_text;   // the user message's model content (read_model_content_text); "" without one
  std::string last_reply;  // read_last_turn_text
};

StoredTurn read_stored_turn(const Json& turn);

// The first "message" event of role "user" in "rawEvents", else "userMessage"; nothing when neither.
std::optional<Json> find_turn_user_message(const Json& turn);

// A JSON string with CR LF made LF, trimmed; "" for any other value.
std::string normalize_message_text(const Json& value);

// The message's non-empty metadata.modelContent, else its content, normalised.
std::string read_model_content_text(const Json& message);

// The last assistant text of the turn's events that is not blank and not marked as reasoning.
std::string read_last_turn_text(const Json& turn);

}  // namespace quorvex::turn
