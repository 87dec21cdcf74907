#include "agent/turn/prompt/previous_turns.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "agent/file_edits/changes/file_edit_record.h"
#include "agent/turn/prompt/stored_turn_readers.h"
#include "brain/character_tokens.h"
#include "brain/prompt_budget.h"
#include "support/text.h"

namespace quorvex::tools {
namespace {

// Edits show for the turns from the tenth-last completed turn on.
constexpr std::size_t kRecentCompletedTurns = 10;

// The diffs of the turn's completed edits.
std::vector<std::string> turn_edit_diffs(const turn::StoredTurn& turn) {
  std::vector<std::string> diffs;
  for (const wire::FileEditRecord& change : turn.edits) {
    if (auto diff = wire::render_unified_diff(change.old_content, change.new_content, change.path, change.start_line)) {
      diffs.push_back(std::move(*diff));
    }
  }
  return diffs;
}

// The turn's pieces of the block, added to `pieces`: none for the excluded turn or a side interjection; its
// user text, the user's answers to its questions, its last reply and, `with_edits`, its edits' diffs, each
// piece only when it has a text.
void append_turn_pieces(const turn::StoredTurn& turn, const std::string& excluded, bool with_edits,
                        std::vector<std::string>& pieces) {
  if (!excluded.empty() && turn.id == excluded) return;
  if (turn.lite_interject) return;
  if (!turn.user_text.empty()) pieces.push_back("[USER]\n" + turn.user_text);
  if (!turn.user_answers.empty()) {
    std::vector<std::string> lines;
    for (const turn::StoredUserAnswer& answer : turn.user_answers)
      lines.push_back(answer.prompt.empty() ? answer.answer : answer.prompt + " \u2014 " + answer.answer);
    pieces.push_back("[UserAnswered]\n" + join_texts(lines, "\n"));
  }
  if (const std::string& reply = turn.last_reply(); !reply.empty()) pieces.push_back("[AssistantToUser]\n" + reply);
  if (with_edits) {
    const std::vector<std::string> diffs = turn_edit_diffs(turn);
    if (!diffs.empty()) pieces.push_back("[Edited]\n" + join_texts(diffs, "\n\n"));
  }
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
    append_turn_pieces(*turns[i], excluded, completed_after[i] < kRecentCompletedTurns, pieces);
  }
  if (pieces.empty()) return "";
  return trimmed(std::string(kPreviousTurnsTitle) + "\n\n" + join_texts(pieces, "\n\n"));
}

PreviousTurnsPieces::PreviousTurnsPieces(std::span<const turn::StoredTurn* const> turns,
                                         const std::optional<std::string>& exclude_id)
    : first_(turns.size() + 1, 0), from_(turns.size() + 1, 0) {
  const std::string excluded = exclude_id ? trimmed(*exclude_id) : "";
  // Walked from the newest turn back, so the completed turns after each one are counted as it is reached, and
  // the first turn that gives a piece holds the block's last piece; the pieces are put in block order after.
  std::vector<std::vector<std::string>> by_turn(turns.size());
  std::size_t completed = 0;
  bool last_piece_seen = false;
  for (std::size_t i = turns.size(); i > 0; --i) {
    const turn::StoredTurn& turn = *turns[i - 1];
    std::vector<std::string>& pieces = by_turn[i - 1];
    append_turn_pieces(turn, excluded, completed < kRecentCompletedTurns, pieces);
    if (turn.completed) ++completed;
    std::uint64_t characters = 0;
    for (const std::string& piece : pieces) characters += brain::count_scalar_values(piece) + 2;
    from_[i - 1] = from_[i] + characters;
    if (!pieces.empty() && !last_piece_seen) {
      last_piece_seen = true;
      const std::string& last = pieces.back();
      tail_ = brain::count_scalar_values(last) - brain::count_scalar_values(trim_white_space(last));
    }
  }
  std::size_t count = 0;
  for (const std::vector<std::string>& pieces : by_turn) count += pieces.size();
  pieces_.reserve(count);
  for (std::size_t i = 0; i < by_turn.size(); ++i) {
    first_[i] = pieces_.size();
    for (std::string& piece : by_turn[i]) pieces_.push_back(std::move(piece));
  }
  first_[by_turn.size()] = pieces_.size();
}

std::uint64_t PreviousTurnsPieces::characters(std::size_t skip) const {
  const std::uint64_t pieces = from_[std::min(skip, from_.size() - 1)];
  if (pieces == 0) return 0;
  // The title, then each piece after a blank line; the block's trailing white space trimmed.
  return brain::count_scalar_values(kPreviousTurnsTitle) + pieces - tail_;
}

std::string PreviousTurnsPieces::render(std::size_t skip) const {
  const std::size_t first = first_[std::min(skip, first_.size() - 1)];
  if (first == pieces_.size()) return "";
  std::size_t bytes = kPreviousTurnsTitle.size();
  for (std::size_t i = first; i < pieces_.size(); ++i) bytes += 2 + pieces_[i].size();
  std::string block;
  block.reserve(bytes);
  block += kPreviousTurnsTitle;
  for (std::size_t i = first; i < pieces_.size(); ++i) {
    block += "\n\n";
    block += pieces_[i];
  }
  return trimmed(block);
}

PreviousTurnsReach::PreviousTurnsReach(std::uint64_t token_budget, const std::optional<std::string>& exclude_id,
                                       bool excluded_stored)
    : budget_(token_budget),
      exclude_id_(exclude_id.value_or("")),
      excluded_(exclude_id ? trimmed(*exclude_id) : ""),
      excluded_passed_(!excluded_stored) {}

bool PreviousTurnsReach::take(const turn::StoredTurn& turn) {
  const bool last = std::exchange(first_, false);
  // The answer of the turn before is that of the newest turn with an id older than the turn's own (read as the
  // mint reads it).
  const std::string_view id = trim_white_space(turn.id);
  if (!id.empty() && id == exclude_id_) {
    excluded_passed_ = true;
  } else if (!id.empty() && excluded_passed_) {
    answer_seen_ = true;
  }
  // The turns history_turns leaves out give no pieces.
  if (!(last && !turn.completed) && turn.driver != records::TurnDriver::kOrchestrator) {
    std::vector<std::string> pieces;
    append_turn_pieces(turn, excluded_, completed_ < kRecentCompletedTurns, pieces);
    if (turn.completed) ++completed_;
    for (const std::string& piece : pieces) characters_ += brain::count_scalar_values(piece) + 2;
    if (!pieces.empty() && !last_piece_seen_) {
      last_piece_seen_ = true;
      const std::string& piece = pieces.back();
      tail_ = brain::count_scalar_values(piece) - brain::count_scalar_values(trim_white_space(piece));
    }
  }
  if (budget_ == 0 || !answer_seen_ || characters_ == 0) return false;
  const std::uint64_t block = brain::count_scalar_values(kPreviousTurnsTitle) + characters_ - tail_;
  return brain::estimate_character_tokens(block) > budget_;
}

bool PreviousTurnsReach::shows_edits_of_next() const { return completed_ < kRecentCompletedTurns; }

std::shared_ptr<const PreviousTurnsPieces> previous_turns_pieces(const turn::StoredThread& thread,
                                                                 const std::optional<std::string>& exclude_id) {
  return std::make_shared<const PreviousTurnsPieces>(history_turns(thread), exclude_id);
}

}  // namespace quorvex::tools
