#pragma once
// CURRENT VERSIONS of a turn the user stops: the paths the turn still had to seal are read into its deposit,
// its second list of path notes joins the first, and the stopped turn's outcome carries a copy of the
// deposit with its rendered text.

#include <optional>
#include <string>
#include <vector>

#include "lanes/chat_lane_host.h"
#include "support/json.h"
#include "tools/receipts/tool_argument_readers.h"
#include "tools/workspace/workspace_tool_services.h"

namespace quorvex::turn {

// Moves every source note into the destination, skipping one whose paths and trimmed text equal those of a
// note already there.
void append_unique_path_notes(std::vector<tools::PathNote>& destination, std::vector<tools::PathNote> source);

// What a stopped turn's outcome carries of its CURRENT VERSIONS: a copy of the deposit and its rendered
// text (empty when it renders nothing); both absent without a deposit.
struct StoppedTurnVersions {
  std::optional<Json> deposit;
  std::optional<std::string> text;
};

// Seals the paths into the deposit (when there is one; a failed read leaves it), moves `later_notes` into
// `notes`, and answers the outcome's CURRENT VERSIONS. Blocking.
StoppedTurnVersions seal_versions_on_stop(const tools::WorkspaceToolServices& services, lanes::ChatLaneHost& lanes,
                                          const std::string& chat_id, std::optional<Json>& deposit,
                                          const std::vector<std::string>& paths_to_seal,
                                          std::vector<tools::PathNote>& notes,
                                          std::vector<tools::PathNote>& later_notes);

}  // namespace quorvex::turn
