#pragma once
// The seal of a turn: the three ends of a turn that opened, stopped ("cancelled"), failed and
// completed ("turn_complete"). Each tells the window once ("seal_host_turn"), stores the turn in
// its thread and gives the outcome the starter gets back. The faces still running are withdrawn
// and a failure is traced on the way.

#include <optional>
#include <string>
#include <string_view>

#include "agent/feed/host_turn_context.h"
#include "agent/loop/end/host_turn_seal.h"
#include "agent/loop/end/turn_outcome.h"
#include "agent/loop/state/host_turn_state.h"
#include "agent/turn/snapshot/finish_turn_snapshot.h"
#include "agent/turn/snapshot/turn_snapshot_state.h"
#include "records/host_turn_records.h"
#include "runtime/runtime.h"

namespace quorvex::host_turn {

inline constexpr std::string_view kSealHostTurnAction = "seal_host_turn";

// Sends "seal_host_turn" with the seal as given plus turnId (trimmed) and assistantLiveId (kept when the
// seal has a non-blank one), threadId and chatId (the state's thread when not blank), status, error (when
// given and not blank), aggregateUsage and the turn's settings. With an error and no trace that records one,
// a failed call trace is added first; faces still running are withdrawn in one "abandon_running_paints" feed
// record before the seal; the turn is stored (finish_turn_snapshot, over what `kept` says the running turn
// kept) before the seal goes out. Blocks on the store: run it on the blocking pool.
void emit_seal_host_turn(const feed::HostTurnEventEmitter& emit, const turn::TurnStoreAccess& store,
                         turn::TurnSnapshotState& state, std::string_view turn_id, std::string_view status,
                         const std::optional<std::string>& error, HostTurnSeal seal,
                         const std::optional<records::HostTurnLlmOverlay>& llm, turn::TurnKeepLedger* kept = nullptr);

runtime::Task<TurnOutcome> seal_stopped_turn(HostTurnServices& services, HostTurnState& state);
runtime::Task<TurnOutcome> seal_failed_turn(HostTurnServices& services, HostTurnState& state, std::string error);
// After the completion record: the final text, reasoning and usage are in the state.
runtime::Task<TurnOutcome> seal_completed_turn(HostTurnServices& services, HostTurnState& state);

// The stopped outcome of a turn that never opened: no turn id, no CURRENT VERSIONS.
TurnOutcome early_stopped_outcome(const HostTurnState& state);

}  // namespace quorvex::host_turn
