#include "brain/thread_delete.h"

#include <utility>

#include "brain/brain_open.h"
#include "brain/deleted_threads.h"
#include "brain/history_store.h"
#include "brain/mutation_ledger.h"
#include "brain/roduzazed_unit_threads.h"
#include "brain/run_guard.h"
#include "brain/store_helpers.h"
#include "brain/workspace_meta_writes.h"
#include "support/text.h"

namespace quorvex::brain {
namespace {

// What a thread-set operation ends with: the set, or a refusal of the run guard (after which the
// job binding is still kept, as when it had been written on its own), or a failure.
struct SetOutcome {
  Result<std::vector<std::string>> ids;
  bool refused = false;
};

// Runs `work` in one transaction that takes the write lock at once ("BEGIN IMMEDIATE"), so the
// reads of the set and the writes that follow see one state and a failure part way leaves the
// store as it was. A refusal commits what was written before the guard (the job binding).
template <class Work>
Result<std::vector<std::string>> in_write_transaction(sqlite::Connection& connection, Work&& work) {
  sqlite::Transaction transaction(connection, sqlite::TransactionMode::kImmediate);
  if (!transaction.begun()) return Err(transaction.begun().error());
  SetOutcome outcome = std::forward<Work>(work)();
  if (!outcome.ids && !outcome.refused) return outcome.ids;  // rolled back on leaving
  if (auto committed = transaction.commit(); !committed) return Err(committed);
  return std::move(outcome.ids);
}

std::vector<std::string> normalized_ids(const std::vector<std::string>& thread_ids) {
  std::vector<std::string> ids;
  std::set<std::string> seen;
  for (const std::string& raw : thread_ids) {
    std::string id = trimmed(raw);
    if (!id.empty() && seen.insert(id).second) ids.push_back(std::move(id));
  }
  return ids;
}

Status run_for_each(sqlite::Connection& connection, std::string_view sql, const std::vector<std::string>& ids,
                    const std::vector<std::string>& leading_values) {
  auto stmt = connection.prepare(sql);
  if (!stmt) return Err(stmt);
  for (const std::string& id : ids) {
    stmt->reset();
    int index = 1;
    for (const std::string& value : leading_values) {
      if (auto bound = stmt->bind(index++, value); !bound) return bound;
    }
    if (auto bound = stmt->bind(index, id); !bound) return bound;
    if (auto ran = stmt->run(); !ran) return ran;
  }
  return {};
}

// Whether the deleted ids are noted as deleted: a user's delete is, a chat moving to another store is not.
enum class Leaving { kDeleted, kMoved };

SetOutcome delete_thread_set(sqlite::Connection& connection, const std::vector<std::string>& thread_ids,
                             const std::optional<Json>& tab_thread_map, std::string_view roduzazed_job_id,
                             std::string_view thread_id_b, const std::set<std::string>& live_job_ids,
                             Leaving leaving) {
  if (!trim_white_space(roduzazed_job_id).empty()) {
    std::string first;
    for (const std::string& raw : thread_ids) {
      if (!trim_white_space(raw).empty()) {
        first = trimmed(raw);
        break;
      }
    }
    auto bound = bind_unit_threads(connection, roduzazed_job_id, first, thread_id_b);
    if (!bound) return {Err(bound)};
  }
  auto set = expand_job_threads(connection, normalized_ids(thread_ids));
  if (!set) return {Err(set)};
  if (auto allowed = check_threads_not_running(connection, *set, live_job_ids, "deleting"); !allowed) {
    return {Err(allowed), true};
  }
  if (!set->empty()) {
    auto removed = delete_thread_mutations(connection, *set);
    if (!removed) return {Err(removed)};
  }
  // Turns, raw events, observations and traces go with their thread by the cascades.
  if (auto deleted = run_for_each(connection, "DELETE FROM threads WHERE id = ?", *set, {}); !deleted) {
    return {Err(deleted)};
  }
  // A writer that still holds one of them (a turn that was running, a job, a device) stores nothing of it.
  if (leaving == Leaving::kDeleted) {
    if (auto noted = note_threads_deleted(connection, *set); !noted) return {Err(noted)};
  }
  if (tab_thread_map) {
    if (auto replaced = replace_tab_thread_map(connection, *tab_thread_map); !replaced) {
      return {Err(replaced)};
    }
  }
  return {std::move(set)};
}

}  // namespace

Result<std::vector<std::string>> delete_brain_threads(HistoryStore& store,
                                                      const std::vector<std::string>& thread_ids,
                                                      const std::optional<Json>& tab_thread_map,
                                                      std::string_view roduzazed_job_id,
                                                      std::string_view thread_id_b,
                                                      const std::set<std::string>& live_job_ids) {
  auto connection = store.writer();
  if (!connection) return Err(connection.error(), connection.error_kind());
  return in_write_transaction(*connection, [&] {
    return delete_thread_set(*connection, thread_ids, tab_thread_map, roduzazed_job_id, thread_id_b,
                             live_job_ids, Leaving::kDeleted);
  });
}

Status remove_moved_thread(HistoryStore& store, std::string_view thread_id) {
  auto connection = store.writer();
  if (!connection) return Err(connection.error(), connection.error_kind());
  auto removed = in_write_transaction(*connection, [&] {
    return delete_thread_set(*connection, {std::string(thread_id)}, std::nullopt, "", "", {}, Leaving::kMoved);
  });
  if (!removed) return Err(removed);
  return {};
}

Result<std::vector<std::string>> set_thread_archive_status(HistoryStore& store,
                                                           std::string_view thread_id,
                                                           std::string_view thread_id_b,
                                                           std::string_view roduzazed_job_id, bool unarchive,
                                                           std::string_view updated_at,
                                                           const std::set<std::string>& live_job_ids) {
  const std::string status = unarchive ? "active" : "archived";
  const std::string_view action = unarchive ? "unarchiving" : "archiving";
  auto connection = store.writer();
  if (!connection) return Err(connection.error(), connection.error_kind());
  // One transaction as for deletion: a job's threads never end up half archived.
  return in_write_transaction(*connection, [&]() -> SetOutcome {
    auto bound = bind_unit_threads(*connection, roduzazed_job_id, thread_id, thread_id_b);
    if (!bound) return {Err(bound)};
    auto set = expand_job_threads(*connection, {std::string(thread_id)});
    if (!set) return {Err(set)};
    if (auto allowed = check_threads_not_running(*connection, *set, live_job_ids, action); !allowed) {
      return {Err(allowed), true};
    }
    auto written = run_for_each(*connection, "UPDATE threads SET status = ?, updated_at = ? WHERE id = ?",
                                *set, {status, std::string(updated_at)});
    if (!written) return {Err(written)};
    return {std::move(set)};
  });
}

}  // namespace quorvex::brain
