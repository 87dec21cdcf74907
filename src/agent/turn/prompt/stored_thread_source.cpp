#include "agent/turn/prompt/stored_thread_source.h"

#include <algorithm>
#include <utility>

#include "brain/thread_load.h"
#include "paths/brain_paths.h"
#include "agent/turn/prompt/previous_turns.h"
#include "agent/turn/snapshot/live_turns.h"
#include "agent/turn/snapshot/turn_record.h"

namespace quorvex::turn {

namespace {

// The reading connection of the workspace's store; nothing when it cannot be found or opened.
template <class Read>
std::optional<StoredThread> read_from_store(const StoredThreadSource& source, const std::optional<std::string>& root,
                                            Read read) {
  auto path = paths::workspace_history_db_path(source.paths, root);
  if (!path.ok()) return std::nullopt;
  auto store = source.stores.open(*path);
  if (!store.ok()) return std::nullopt;
  auto connection = (*store)->reader();
  if (!connection.ok()) return std::nullopt;
  return read(*connection);
}

}  // namespace

std::optional<StoredThread> load_turn_thread(const StoredThreadSource& source, const std::optional<std::string>& root,
                                             std::string_view thread_id, std::uint64_t history_budget,
                                             std::string_view turn_id) {
  // Each turn is read into its record as the store gives it, so only one turn's stored form is held at a time,
  // and without its calls' arguments and results, which the record does not keep.
  return read_from_store(source, root, [&](sqlite::Connection& connection) -> std::optional<StoredThread> {
    StoredThread thread;
    if (history_budget == 0) {
      const auto take = [&](Json turn) -> Status {
        StoredTurn stored = read_stored_turn(turn);
        // A turn still running here is the turn being built, not one before it.
        if (!is_turn_live(stored.id)) thread.turns.push_back(std::move(stored));
        return {};
      };
      auto found =
          brain::for_each_thread_turn(connection, thread_id, take, brain::StoredEventFields::kWithoutCallPayloads);
      if (!found.ok() || !*found) return std::nullopt;
      return thread;
    }
    // The answer of the turn before lies past the turn's own when that is stored and not the running one.
    bool own_stored = false;
    if (!turn_id.empty() && !is_turn_live(turn_id)) {
      auto held = brain::thread_holds_turn(connection, thread_id, turn_id);
      if (!held.ok()) return std::nullopt;
      own_stored = *held;
    }
    // The turns past the newest completed ones, whose edits the block does not show, are read for their
    // messages and answers alone: of a stored turn only its edits come from its other events' observations.
    tools::PreviousTurnsReach reach(history_budget, std::string(turn_id), own_stored);
    const auto next_read = [&reach] {
      return reach.shows_edits_of_next() ? brain::NextTurnRead::kWhole : brain::NextTurnRead::kMessagesAndAnswers;
    };
    const auto take = [&](Json turn) -> Result<brain::NextTurnRead> {
      StoredTurn stored = read_stored_turn(turn);
      if (is_turn_live(stored.id)) return next_read();
      const bool reached = reach.take(stored);
      thread.turns.push_back(std::move(stored));
      return reached ? brain::NextTurnRead::kStop : next_read();
    };
    auto found = brain::for_each_thread_turn_newest_first(connection, thread_id, take,
                                                          brain::StoredEventFields::kWithoutCallPayloads);
    if (!found.ok() || !*found) return std::nullopt;
    std::reverse(thread.turns.begin(), thread.turns.end());
    return thread;
  });
}

std::optional<StoredThread> load_turn_thread_before(const StoredThreadSource& source,
                                                    const std::optional<std::string>& root,
                                                    std::string_view thread_id, std::string_view turn_id) {
  return read_from_store(source, root, [&](sqlite::Connection& connection) -> std::optional<StoredThread> {
    auto thread = brain::load_thread_with_turn_before(connection, thread_id, turn_id);
    if (!thread.ok() || !*thread) return std::nullopt;
    StoredThread read = read_stored_thread(**thread);
    std::erase_if(read.turns, [](const StoredTurn& turn) { return is_turn_live(turn.id); });
    return read;
  });
}

}  // namespace quorvex::turn
