#include "brain/turn_keep_rows.h"

#include <optional>
#include <string>

#include "brain/deleted_threads.h"
#include "brain/model_call_traces.h"
#include "brain/observation_write.h"
#include "brain/raw_events.h"
#include "brain/thread_writer.h"
#include "brain/turn_upsert.h"
#include "support/text.h"

namespace quorvex::brain {
namespace {

// The stored index of the turn when it is stored with that many events.
Result<std::optional<std::int64_t>> stored_turn_index(sqlite::Connection& connection, const std::string& turn_id,
                                                      std::int64_t events) {
  auto turn = connection.prepare_kept("SELECT turn_index FROM turns WHERE id = ?");
  if (!turn.ok()) return Err(turn);
  if (Status bound = turn->bind(1, turn_id); !bound.ok()) return Err(bound);
  auto row = turn->step();
  if (!row.ok()) return Err(row);
  if (!*row) return std::optional<std::int64_t>();
  const std::int64_t index = turn->column_int64(0);
  turn->reset();

  auto count = connection.prepare_kept("SELECT COUNT(*) FROM raw_events WHERE turn_id = ?");
  if (!count.ok()) return Err(count);
  if (Status bound = count->bind(1, turn_id); !bound.ok()) return Err(bound);
  auto counted = count->step();
  if (!counted.ok()) return Err(counted);
  const std::int64_t stored = *counted ? count->column_int64(0) : 0;
  count->reset();
  if (stored != events) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(index);
}

Result<bool> keep_in_transaction(sqlite::Connection& connection, const std::string& thread_id,
                                 const std::string& turn_id, const KeptTurnRows& rows) {
  auto index = stored_turn_index(connection, turn_id, rows.stored_events);
  if (!index.ok()) return Err(index);
  if (!*index) return false;
  if (Status thread = ensure_turn_thread(connection, thread_id, *rows.turn); !thread.ok()) return Err(thread);
  if (Status row = update_turn_row(connection, thread_id, turn_id, **index, *rows.turn, rows.tool_count); !row.ok())
    return Err(row);
  if (rows.event_count < rows.stored_events) {
    if (Status cut = delete_turn_raw_events_from(connection, turn_id, rows.event_count); !cut.ok()) return Err(cut);
  }
  ObservationWriter observations(connection);
  for (const auto& [at, event] : rows.events) {
    if (at < 0 || at >= rows.event_count) return Err("a kept event lies past the turn's events");
    if (Status written = write_turn_raw_event(connection, observations, thread_id, turn_id, at, event); !written.ok())
      return Err(written);
  }
  if (rows.traces != nullptr) {
    if (Status traces = replace_turn_model_call_traces(connection, turn_id, rows.traces, rows.sent); !traces.ok())
      return Err(traces);
  }
  return true;
}

}  // namespace

Result<bool> keep_brain_turn_rows(HistoryStore& store, std::string_view thread_id, const KeptTurnRows& rows) {
  const std::string thread = trimmed(thread_id);
  const Json* id = rows.turn != nullptr && rows.turn->is_object() && rows.turn->contains("id") ? &(*rows.turn)["id"]
                                                                                               : nullptr;
  if (id == nullptr || !id->is_string()) return Err("turn.id is required for keep_turn_rows");
  if (thread.empty()) return Err("threadId is required for keep_turn_rows");
  const std::string turn_id = id->get<std::string>();

  auto connection = store.writer();
  if (!connection.ok()) return Err(connection.error(), connection.error_kind());
  sqlite::Transaction transaction(*connection, sqlite::TransactionMode::kImmediate);
  if (!transaction.begun().ok()) return Err(transaction.begun());
  // A chat deleted while its turn ran stays deleted: its keeps are done with, nothing written.
  if (refuse_deleted_thread(*connection, thread, "turn " + turn_id)) return true;
  Result<bool> kept = keep_in_transaction(*connection, thread, turn_id, rows);
  if (!kept.ok() || !*kept) {
    transaction.rollback();
    return kept;
  }
  if (Status committed = transaction.commit(); !committed.ok()) return Err(committed);
  return true;
}

}  // namespace quorvex::brain
