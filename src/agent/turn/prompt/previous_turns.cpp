#include "agent/turn/prompt/previous_turns.h"

#include <algorithm>
#include <vector>

#include "support/text.h"
#include "agent/turn/prompt/stored_turn_readers.h"
#include "agent/tools/edit/file_edit_record.h"

namespace quorvex::tools {
namespace {

// Edits show for the turns from the tenth-last completed turn on.
constexpr std::size_t kRecentCompletedTurns = 10;

// The diffs of the turn's completed changes (creates left out).
std::vector<std::string> turn_edit_diffs(const Json& turn) {
  std::vector<std::string> diffs;
  auto events = turn.find("rawEvents");
  if (events == turn.end() || !events->is_array()) return diffs;
  const Json::json_pointer changes_at("/observation/completed_changes");
  for (const Json& event : *events) {
    if (!event.is_object() || !event.contains(changes_at)) continue;
    const Json& changes = event.at(changes_at);
    if (!changes.is_array()) continue;
    for (const Json& entry : changes) {
      std::optional<wire::FileEditRecord> change = wire::file_edit_record_json(entry);
      if (!change || change->kind == "create") continue;
      if (auto diff = wire::render_unified_diff(change->old_content, change->new_content, change->path)) {
        diffs.push_back(std::move(*diff));
      }
    }
  }
  return diffs;
}

}  // namespace

std::string render_previous_turns(const Json& thread, bool omit, std::size_t skip,
                                  const std::optional<std::string>& exclude_id) {
  if (omit) return "";
  return render_previous_turns(read_history_turns(thread, false), skip, exclude_id);
}

std::string render_previous_turns(std::span<const HistoryTurn> all, std::size_t skip,
                                  const std::optional<std::string>& exclude_id) {
  const std::string excluded = exclude_id ? trimmed(*exclude_id) : "";
  const std::span<const HistoryTurn> turns = all.subspan(std::min(skip, all.size()));

  // completed_after[i]: the completed turns listed after position i.
  std::vector<std::size_t> completed_after(turns.size(), 0);
  std::size_t completed = 0;
  for (std::size_t i = turns.size(); i > 0; --i) {
    completed_after[i - 1] = completed;
    if (turns[i - 1].stored.completed) ++completed;
  }

  std::vector<std::string> pieces;
  for (std::size_t i = 0; i < turns.size(); ++i) {
    const StoredTurn& turn = turns[i].stored;
    if (!excluded.empty() && turn.id == excluded) continue;
    if (turn.lite_interject) continue;
    if (!turn.user_text.empty()) pieces.push_back("[USER]\n" + turn.user_text);
    if (!turn.last_reply.empty()) pieces.push_back("[AssistantToUser]\n" + turn.last_reply);
    if (completed_after[i] < kRecentCompletedTurns) {
      const std::vector<std::string> diffs = turn_edit_diffs(*turns[i].turn);
      if (!diffs.empty()) pieces.push_back("[Edited]\n" + join_texts(diffs, "\n\n"));
    }
  }
  if (pieces.empty()) return "";
  return trimmed(std::string(kPreviousTurnsTitle) + "\n\n" + join_texts(pieces, "\n\n"));
}

}  // namespace quorvex::tools
