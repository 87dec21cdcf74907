#include "orchestrator/driver/driver_read_tools.h"

#include <algorithm>

#include "support/text.h"

namespace quorvex::orchestrator {

bool read_tools_enabled(const OrchestratorSession& session, const PrepReceipt& prep) {
  if (prep.workspace_had_source_files && !prep.building_new_in_empty_repo) return true;
  return std::any_of(session.turns.begin(), session.turns.end(), [](const OrchestratorTurn& turn) {
    return trim_white_space(turn.role) == "user" && !is_blank(turn.content);
  });
}

}  // namespace quorvex::orchestrator
