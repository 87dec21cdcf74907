#include "agent/turn/prompt/previous_turns.h"

#include <algorithm>
#include <vector>

#include "support/text.h"
#include "agent/tools/edit/file_edit_record.h"

namespace quorvex::tools {
namespace {

// Edits show for the turns from the tenth-last completed turn on.
constexpr std::size_t kRecentCompletedTurns = 10;

// The diffs of the turn's completed edits.
std::vector<std::string> turn_edit_diffs(const turn::StoredTurn& turn) {
  std::vector<std::string> diffs;
  for (const wire::FileEditRecord& change : turn.edits) {
    if (auto diff = wire::render_unified_diff(change.old_content, change.new_content, change.path)) {
      diffs.push_back(std::move(*diff));
    }
  }
  return diffs;
}

}  // namespace

std::string render_previous_turns(std::span<const turn::StoredTurn* const> all, std::size_t skip,
                                  const std::optional<std::string>& exclude_id) {
  const std::string excluded = exclude_id ? trimmed(*exclude_id) : "";
  const std::span<const turn::StoredTurn* const> turns = all.subspan(std::min(skip, all.size()));

  // completed_after[i]: the completed turns listed after position i.
  std::vector<std::size_t> completed_after(turns.size(), 0);
  std::size_t completed = 0;
  for (std::size_t i = turns.size(); i > 0; --i) {
    completed_after[i - 1] = completed;
    if (turns[i - 1]->completed) ++completed;
  }

  std::vector<std::string> pieces;
  for (std::size_t i = 0; i < turns.size(); ++i) {
    const turn::StoredTurn& turn = *turns[i];
    if (!excluded.empty() && turn.id == excluded) continue;
    if (turn.lite_interject) continue;
    if (!turn.user_text.empty()) pieces.push_back("[USER]\n" + turn.user_text);
    if (const std::string& reply = turn.last_reply(); !reply.empty()) pieces.push_back("[AssistantToUser]\n" + reply);
    if (completed_after[i] < kRecentCompletedTurns) {
      const std::vector<std::string> diffs = turn_edit_diffs(turn);
      if (!diffs.empty()) pieces.push_back("[Edited]\n" + join_texts(diffs, "\n\n"));
    }
  }
  if (pieces.empty()) return "";
  return trimmed(std::string(kPreviousTurnsTitle) + "\n\n" + join_texts(pieces, "\n\n"));
}

}  // namespace quorvex::tools
