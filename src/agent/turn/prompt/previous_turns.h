#pragma once
// The previous-turns block: the earlier turns of a stored chat thread as one plain-text block a new turn
// places in its opening messages, without the tool traffic. Per turn it carries the user's message, the
// assistant's final reply and, for the ten most recent completed turns, the files the turn edited as
// compact diffs.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "agent/turn/snapshot/stored_thread.h"

namespace quorvex::tools {

// The block's title line.
inline constexpr std::string_view kPreviousTurnsTitle =
    "━━━ PREVIOUS MESSAGES FROM THIS CONVO - TOOL CALLS OMITTED FOR BREVITY ━━━";

// The block of a thread's history turns (history_turns): empty when no turn gives a piece; else the title, a
// blank line and the "[USER]", "[AssistantToUser]" and "[Edited]" pieces joined by blank lines, trimmed.
// `skip` leaves out that many of the oldest turns; `exclude_id` (trimmed, when not blank) the turn of that id.
std::string render_previous_turns(std::span<const turn::StoredTurn* const> turns, std::size_t skip,
                                  const std::optional<std::string>& exclude_id);

// The block render_previous_turns gives the same turns and `exclude_id`, for every `skip`, from one pass that
// renders each turn's pieces once and keeps them: the block is the title and the pieces joined, and which pieces
// a turn gives does not depend on how many older turns are left out. A turn that searches for the block that fits
// and may shorten it again later keeps this instead of the thread it was read from.
class PreviousTurnsPieces {
 public:
  PreviousTurnsPieces(std::span<const turn::StoredTurn* const> turns, const std::optional<std::string>& exclude_id);

  // How many turns the block was made from.
  std::size_t turns() const { return first_.size() - 1; }
  // Its characters (Unicode scalar values): never more for a larger skip; 0 when no turn from `skip` on gives a
  // piece.
  std::uint64_t characters(std::size_t skip) const;
  // Its text, as render_previous_turns gives it.
  std::string render(std::size_t skip) const;

 private:
  std::vector<std::string> pieces_;  // every turn's pieces, oldest turn first
  std::vector<std::size_t> first_;   // [k]: the first of the pieces of the turns from k on
  std::vector<std::uint64_t> from_;  // [k]: the characters of those pieces, each with its blank line
  std::uint64_t tail_ = 0;           // the trailing white space of the block's last piece
};

// How far back a thread's turns, read the newest first, can still matter to a block kept within a token budget
// (its estimate alone, without the rest of the prompt) and to the answer of the turn before the turn
// `exclude_id`: once the turns taken give a block over the budget by themselves, no older turn can be in one
// that fits, and once they hold the newest turn with an id before that turn's own, no older one is that
// answer. The turns are taken as the store gives them, live turns left out; the pieces counted are those
// PreviousTurnsPieces keeps of the same turns.
class PreviousTurnsReach {
 public:
  // A budget of 0 never fills: every turn matters. `excluded_stored`: the turn `exclude_id` is among the
  // thread's stored turns (not live), so the answer before it lies past it.
  PreviousTurnsReach(std::uint64_t token_budget, const std::optional<std::string>& exclude_id, bool excluded_stored);

  // Takes the next older turn; true once the turns taken so far are all that the block and the answer can use.
  bool take(const turn::StoredTurn& turn);

  // Whether the block shows the edits of the next older turn: only the newest completed turns' edits are shown,
  // so once they are taken no older turn's edits (nor anything else its tools observed) are read into it.
  bool shows_edits_of_next() const;

 private:
  std::uint64_t budget_;
  std::string exclude_id_;          // as given: the answer's turn is found by it
  std::string excluded_;            // trimmed: the block leaves it out
  bool excluded_passed_;            // the turn `exclude_id` is taken, or is not stored
  bool answer_seen_ = false;        // the answer's turn is taken
  bool first_ = true;               // the next turn taken is the thread's last
  std::size_t completed_ = 0;       // completed history turns taken
  std::uint64_t characters_ = 0;    // their pieces, each with its blank line
  bool last_piece_seen_ = false;
  std::uint64_t tail_ = 0;          // the trailing white space of the block's last piece
};

// The pieces of a stored thread's history turns (history_turns), without the turn `exclude_id`, as the turn
// that read the thread keeps them (TurnWorld::previous_turns).
std::shared_ptr<const PreviousTurnsPieces> previous_turns_pieces(const turn::StoredThread& thread,
                                                                 const std::optional<std::string>& exclude_id);

}  // namespace quorvex::tools
