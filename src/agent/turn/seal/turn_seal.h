#pragma once
// The end of a host turn that was cancelled or failed, as its window and its thread see it: the faces
// still running are withdrawn, the failure is traced, the turn is stored and the seal notification
// goes out. Also the bookkeeping of the faces still running as tool rounds settle.

#include <optional>
#include <string>
#include <string_view>

#include "agent/turn/feed/host_turn_context.h"
#include "records/host_turn_records.h"
#include "support/json.h"
#include "agent/turn/snapshot/finish_turn_snapshot.h"
#include "agent/turn/snapshot/turn_snapshot_state.h"

namespace quorvex::turn {

inline constexpr std::string_view kSealHostTurnAction = "seal_host_turn";

// Sends "seal_host_turn" with the base payload plus turnId (trimmed) and assistantLiveId (kept when the
// base has a non-blank one), threadId and chatId (the state's thread when not blank), status, error
// (when given and not blank) and aggregateUsage. With an error and no trace that records one, a failed
// call trace is added first; faces still running are withdrawn in one "abandon_running_paints" feed
// record before the seal; the turn is stored (finish_turn_snapshot) before the seal goes out.
void emit_seal_host_turn(const feed::HostTurnEventEmitter& emit, const TurnStoreAccess& store,
                         TurnSnapshotState& state, std::string_view turn_id, std::string_view status,
                         const std::optional<std::string>& error, Json base_payload,
                         const std::optional<records::HostTurnLlmOverlay>& llm);

// Takes out of the running paint ids the id and the metadata.mutationFlightId of every tool event of the
// round result (`toolEvents`) whose trimmed status is "stopped", "error" or "done".
void note_settled_tool_events(TurnSnapshotState& state, const Json& round_result);

}  // namespace quorvex::turn
