#pragma once
// A turn's CURRENT VERSIONS across its tool rounds: after each round the deposit ages when files were
// created or edited, the files touched in earlier rounds are read again and sealed whole, and the round's
// deferred inspect and terminal blocks are deposited; at the end of the turn the deposit keeps only the
// files the turn touched, when it touched any.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lanes/chat_lane_host.h"
#include "support/json.h"
#include "agent/tools/shared/workspace/workspace_tool_services.h"
#include "agent/core/tool_result.h"

namespace quorvex::turn {

struct TurnCurrentVersions {
  std::optional<Json> deposit;
  std::vector<std::string> touched_paths;  // changed by the turn's mutations, normalised, each once
  std::optional<Json> coverage;            // the deposit's coverage map after the last round
};

// Folds one tool round into the turn's deposit (see above); the round's changed paths are touched from
// then on, so they are read again at the next round. Blocking.
void fold_round_into_current_versions(const tools::WorkspaceToolServices& services, lanes::ChatLaneHost& lanes,
                                      const std::string& chat_id, TurnCurrentVersions& state,
                                      std::span<const tools::ToolResult> results);

// At the end of the turn: seals the touched paths and keeps only them (a turn that touched nothing keeps
// its deposit as it is). Blocking.
void finish_turn_current_versions(const tools::WorkspaceToolServices& services, lanes::ChatLaneHost& lanes,
                                  const std::string& chat_id, TurnCurrentVersions& state);

}  // namespace quorvex::turn
