#include "turn/context/stopped_turn_versions.h"

#include <algorithm>
#include <utility>

#include "support/text.h"
#include "tools/current_versions/current_versions_inspection.h"
#include "tools/current_versions/deposit_text.h"

namespace quorvex::turn {

void append_unique_path_notes(std::vector<tools::PathNote>& destination, std::vector<tools::PathNote> source) {
  for (tools::PathNote& note : source) {
    const std::string_view text = trim_white_space(note.text);
    const bool known = std::any_of(destination.begin(), destination.end(), [&](const tools::PathNote& held) {
      return held.paths == note.paths && trim_white_space(held.text) == text;
    });
    if (!known) destination.push_back(std::move(note));
  }
}

StoppedTurnVersions seal_versions_on_stop(const tools::WorkspaceToolServices& services, lanes::ChatLaneHost& lanes,
                                          const std::string& chat_id, std::optional<Json>& deposit,
                                          const std::vector<std::string>& paths_to_seal,
                                          std::vector<tools::PathNote>& notes,
                                          std::vector<tools::PathNote>& later_notes) {
  if (deposit) tools::seal_inspected_paths(services, lanes, chat_id, *deposit, paths_to_seal);
  append_unique_path_notes(notes, std::exchange(later_notes, {}));
  StoppedTurnVersions stopped;
  if (deposit) {
    stopped.deposit = *deposit;
    stopped.text = tools::render_current_versions_text(*deposit).value_or("");
  }
  return stopped;
}

}  // namespace quorvex::turn
