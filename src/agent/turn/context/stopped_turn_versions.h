#pragma once
// CURRENT VERSIONS of a turn the user stops: the paths the turn still had to seal are read into its deposit,
// its second list of path notes joins the first, and the stopped turn's outcome carries a copy of the
// deposit with its rendered text.

#include <optional>
#include <string>
#include <vector>

#include "lanes/chat_lane_host.h"
#include "support/json.h"
#include "agent/core/arguments/tool_argument_readers.h"
#include "agent/tools/shared/workspace/workspace_tool_services.h"
#include "agent/turn/outcome/host_turn_outcome.h"

namespace quorvex::turn {

// Moves every source note into the destination with its text trimmed, skipping a blank one and one whose
// paths and trimmed text equal those of a note already there.
void append_unique_path_notes(std::vector<tools::PathNote>& destination, std::vector<tools::PathNote> source);

// Seals the paths into the deposit (when there is one; a failed read leaves it) and moves `later_notes` into
// `notes`. Blocking.
void seal_versions_on_stop(const tools::WorkspaceToolServices& services, lanes::ChatLaneHost& lanes,
                           const std::string& chat_id, std::optional<Json>& deposit,
                           const std::vector<std::string>& paths_to_seal, std::vector<tools::PathNote>& notes,
                           std::vector<tools::PathNote>& later_notes);

// What a running turn hands over when the user stops it.
struct StoppingTurn {
  std::string turn_id;
  std::string thread_id;
  std::optional<Json>& current_versions;
  const std::vector<std::string>& paths_to_seal;
  std::vector<tools::PathNote>& path_notes;
  std::vector<tools::PathNote>& later_path_notes;
};

// Seals the turn's CURRENT VERSIONS as above (for its thread), then the cancelled-turn outcome: the thread,
// the turn id as second text (none when empty), "Stopped by you." and a copy of the deposit with its
// rendered text. Blocking.
HostTurnOutcome seal_versions_and_stop_turn(const tools::WorkspaceToolServices& services, lanes::ChatLaneHost& lanes,
                                            const StoppingTurn& turn);

}  // namespace quorvex::turn
