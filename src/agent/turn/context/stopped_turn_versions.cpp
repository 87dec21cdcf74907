#include "agent/turn/context/stopped_turn_versions.h"

#include <algorithm>
#include <utility>

#include "support/text.h"
#include "agent/tools/shared/current_versions/current_versions_reading.h"
#include "agent/tools/desktop_tool_executor.h"
#include "agent/turn/outcome/stopped_turn_outcome.h"

namespace quorvex::turn {

void append_unique_path_notes(std::vector<tools::PathNote>& destination, std::vector<tools::PathNote> source) {
  for (tools::PathNote& note : source) {
    const std::string_view text = trim_white_space(note.text);
    if (text.empty()) continue;
    const bool known = std::any_of(destination.begin(), destination.end(), [&](const tools::PathNote& held) {
      return held.paths == note.paths && trim_white_space(held.text) == text;
    });
    if (known) continue;
    note.text = std::string(text);
    destination.push_back(std::move(note));
  }
}

void seal_versions_on_stop(const tools::WorkspaceToolServices& services, lanes::ChatLaneHost& lanes,
                           const std::string& chat_id, std::optional<Json>& deposit,
                           const std::vector<std::string>& paths_to_seal, std::vector<tools::PathNote>& notes,
                           std::vector<tools::PathNote>& later_notes) {
  if (deposit) tools::seal_inspected_paths(tools::workspace_paths_read(services), lanes, chat_id, *deposit, paths_to_seal);
  append_unique_path_notes(notes, std::exchange(later_notes, {}));
}

HostTurnOutcome seal_versions_and_stop_turn(const tools::WorkspaceToolServices& services, lanes::ChatLaneHost& lanes,
                                            const StoppingTurn& turn) {
  seal_versions_on_stop(services, lanes, turn.thread_id, turn.current_versions, turn.paths_to_seal,
                        turn.path_notes, turn.later_path_notes);
  const std::optional<std::string> turn_id =
      turn.turn_id.empty() ? std::nullopt : std::optional<std::string>(turn.turn_id);
  return build_stopped_turn_outcome(turn.thread_id, turn_id, turn.current_versions);
}

}  // namespace quorvex::turn
