#include "agent/turn/context/current_versions_rounds.h"

#include <algorithm>

#include "support/json.h"
#include "support/text.h"
#include "agent/tools/current_versions/current_versions_inspection.h"
#include "agent/tools/current_versions/deposit_coverage.h"
#include "agent/tools/current_versions/deposit_entries.h"
#include "agent/tools/current_versions/deposit_folding.h"

namespace quorvex::turn {
namespace {

std::string round_text_of(const Json* value) {
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

std::string change_kind(const Json& change) {
  const Json* kind = find_member(change, "kind");
  if (kind != nullptr && kind->is_string()) return trimmed(kind->get_ref<const std::string&>());
  return find_member(change, "old_content") != nullptr ? "edit" : "create";
}

}  // namespace

bool round_created_or_edited(std::span<const tools::ToolResult> results) {
  for (const tools::ToolResult& result : results) {
    if (trimmed(result.wire_kind) != "mutation") continue;
    if (!trim_white_space(round_text_of(result.member("error"))).empty()) continue;
    const Json* changes = result.member("completedChanges");
    if (changes == nullptr) changes = result.member("completed_changes");
    if (changes == nullptr || !changes->is_array()) continue;
    for (const Json& change : *changes) {
      const std::string kind = change_kind(change);
      if (kind == "create" || kind == "edit") return true;
    }
  }
  return false;
}

void fold_round_into_current_versions(const tools::WorkspaceToolServices& services, lanes::ChatLaneHost& lanes,
                                      const std::string& chat_id, TurnCurrentVersions& state,
                                      std::span<const tools::ToolResult> results) {
  const std::vector<std::string> changed = tools::mutation_changed_paths(results);
  if (state.deposit && round_created_or_edited(results)) tools::age_current_versions_entries(*state.deposit);
  if (state.deposit) {
    tools::seal_inspected_paths(services, lanes, chat_id, *state.deposit, state.touched_paths);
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
  tools::seal_inspected_paths(services, lanes, chat_id, *state.deposit, state.touched_paths);
  tools::keep_current_versions_paths(*state.deposit, state.touched_paths);
}

}  // namespace quorvex::turn
