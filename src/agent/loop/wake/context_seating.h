#pragma once
// Seating the context before a request: the conversation rebuilt (or kept, after a re-used cached
// exchange), the earlier carried exchanges put back, the tool catalogue prepared for this request,
// the workspace map, terminal board, CURRENT VERSIONS and date seats in their slots, the turn's own
// messages appended again, the design stance and the step budget; then the announcement.

#include "agent/current_versions/workspace_paths_read.h"
#include "agent/loop/state/host_turn_state.h"
#include "agent/turn/rounds/turn_preparation.h"
#include "agent/turn/turn_world_mint.h"
#include "runtime/runtime.h"

namespace quorvex::host_turn {

// When the seating runs: which steps it takes differs.
enum class SeatingMoment { AfterToolRound, AfterEmptyExpansion };

// What the turn's preparation helpers read of the application.
turn::TurnPreparationHost preparation_host(const HostTurnServices& services);
turn::TurnWorldSources world_sources(const HostTurnServices& services);

// The catalogue for the next request, with the step budget as it stands.
void prepare_tool_catalog(const HostTurnServices& services, HostTurnState& state);
// The chat's terminal board in its slot.
void seat_terminal_board(const HostTurnServices& services, HostTurnState& state);
// The live browser section of the chat's working tab, minted afresh (or from its cache) in its slot;
// removed when the chat has no readable working tab.
runtime::Task<void> reseat_turn_browser_live(HostTurnServices& services, HostTurnState& state);
// The workspace map of the chat's folder (and its attached folders), minted on the blocking pool.
runtime::Task<void> reseat_turn_workspace_map(HostTurnServices& services, HostTurnState& state);
// Whether the turn can read its chat's files (the lanes and the index locks are there).
bool can_read_turn_files(const HostTurnServices& services);
// The workspace read the turn's CURRENT VERSIONS reads through; only when can_read_turn_files.
tools::WorkspacePathsRead turn_paths_read(const HostTurnServices& services);
// The turn's CURRENT VERSIONS checked against the disk: the files changed since they were deposited are
// read again, a deleted one leaves it. Blocking: run it on the blocking pool.
void resync_turn_current_versions(const HostTurnServices& services, HostTurnState& state);
// The step budget of the next request: true once it is spent.
bool step_budget_spent(const HostTurnState& state);

// The seating sequence after a tool round or an empty expansion, ending with the announcement.
runtime::Task<void> seat_context(HostTurnServices& services, HostTurnState& state, SeatingMoment moment);

// Tells the window a request is coming ("minted_request"; providerWait on the first only).
void announce_provider_request(HostTurnServices& services, HostTurnState& state, bool provider_wait);

}  // namespace quorvex::host_turn
