#include "agent/turn/context/current_versions_rounds.h"

#include <algorithm>

#include "support/json.h"
#include "support/text.h"
#include "agent/tools/shared/current_versions/current_versions_reading.h"
#include "agent/tools/desktop_tool_executor.h"
#include "agent/tools/shared/current_versions/deposit_coverage.h"
#include "agent/tools/shared/current_versions/deposit_entries.h"
#include "agent/tools/shared/current_versions/deposit_folding.h"

namespace quorvex::turn {
void fold_round_into_current_versions(const tools::WorkspaceToolServices& services, lanes::ChatLaneHost& lanes,
                                      const std::string& chat_id, TurnCurrentVersions& state,
                                      std::span<const tools::ToolResult> results) {
  const std::vector<std::string> changed = tools::edit_changed_paths(results);
  if (state.deposit && tools::round_created_or_edited(results)) tools::age_current_versions_entries(*state.deposit);
  if (state.deposit) {
    tools::seal_inspected_paths(tools::workspace_paths_read(services), lanes, chat_id, *state.deposit, state.touched_paths);
    tools::deposit_deferred_blocks(*state.deposit, results);
  }
  if (state.deposit) {
    state.coverage = tools::merge_current_versions_entries(*state.deposit);
  } else {
    state.coverage.reset();
  }
  for (const std::string& path : changed) {
    if (std::find(state.touched_paths.begin(), state.touched_paths.end(), path) == state.touched_paths.end()) {
      state.touched_paths.push_back(path);
    }
  }
}

void finish_turn_current_versions(const tools::WorkspaceToolServices& services, lanes::ChatLaneHost& lanes,
                                  const std::string& chat_id, TurnCurrentVersions& state) {
  if (!state.deposit) return;
  tools::seal_inspected_paths(tools::workspace_paths_read(services), lanes, chat_id, *state.deposit, state.touched_paths);
  tools::keep_current_versions_paths(*state.deposit, state.touched_paths);
}

}  // namespace quorvex::turn
