#include "brain/roduzazed_unit_threads.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "brain/brain_open.h"
#include "brain/history_store.h"
#include "brain/run_guard.h"
#include "brain/thread_job_ids.h"
#include "brain/thread_meta_update.h"
#include "support/text.h"

namespace quorvex::brain {

Result<std::vector<std::string>> bind_unit_threads(sqlite::Connection& connection, std::string_view job_id,
                                                   std::string_view thread_id, std::string_view thread_id_b) {
  std::vector<std::string> bound;
  const std::string job = trimmed(job_id);
  if (job.empty()) return bound;

  const std::string first = trimmed(thread_id);
  auto stamped = stamp_thread_roduzazed_job(connection, first, job, "a");
  if (!stamped) return Err(stamped);
  if (*stamped) bound.push_back(first);

  const std::string second = trimmed(thread_id_b);
  if (!second.empty() && second != first) {
    stamped = stamp_thread_roduzazed_job(connection, second, job, "b");
    if (!stamped) return Err(stamped);
    if (*stamped) bound.push_back(second);
  }
  return bound;
}

Result<std::vector<std::string>> record_unit_run(sqlite::Connection& connection, std::string_view job_id,
                                                 std::string_view thread_id, std::string_view thread_id_b,
                                                 const Json& run) {
  std::vector<std::string> written;
  const std::string job = trimmed(job_id);
  if (job.empty()) return written;
  for (const std::string& id : {trimmed(thread_id), trimmed(thread_id_b)}) {
    if (id.empty() || std::find(written.begin(), written.end(), id) != written.end()) continue;
    auto recorded = record_thread_roduzazed_run(connection, id, job, run);
    if (!recorded) return Err(recorded);
    if (*recorded) written.push_back(id);
  }
  return written;
}

Result<std::vector<std::string>> expand_job_threads(sqlite::Connection& connection,
                                                    const std::vector<std::string>& thread_ids) {
  std::vector<std::string> expanded;
  std::set<std::string> taken;
  std::vector<std::string> jobs;  // first-seen order
  for (const std::string& raw : thread_ids) {
    std::string id = trimmed(raw);
    if (id.empty() || !taken.insert(id).second) continue;
    expanded.push_back(id);
    auto job = load_thread_roduzazed_job_id(connection, id);
    if (!job) return Err(job);
    if (*job && std::find(jobs.begin(), jobs.end(), **job) == jobs.end()) jobs.push_back(**job);
  }
  if (jobs.empty()) return expanded;

  // One scan collects the members of every job; they are appended job by job in row order.
  std::map<std::string, std::vector<std::string>> members;
  auto scan = connection.prepare("SELECT id, metadata_json FROM threads");
  if (!scan) return Err(scan);
  while (true) {
    auto row = scan->step();
    if (!row) return Err(row);
    if (!*row) break;
    auto job = roduzazed_job_id_from_metadata(scan->column_optional_text(1));
    if (job) members[*job].push_back(scan->column_text(0));
  }
  for (const std::string& job : jobs) {
    for (const std::string& id : members[job]) {
      if (taken.insert(id).second) expanded.push_back(id);
    }
  }
  return expanded;
}

namespace {

// Archives unit by unit on a connection inside a transaction; gives the archived ids or the first
// failure, after which the units before it stay archived.
Result<std::vector<std::string>> archive_units_on(
    sqlite::Connection& connection, const std::vector<records::stored::RoduzazedUnitBind>& units,
    std::string_view updated_at, const std::set<std::string>& running_job_ids) {
  std::vector<std::string> archived;
  std::set<std::string> done;
  auto update = connection.prepare("UPDATE threads SET status = ?, updated_at = ? WHERE id = ?");
  if (!update) return Err(update);
  for (const auto& unit : units) {
    auto bound = bind_unit_threads(connection, unit.job_id, unit.thread_id, unit.thread_id_b);
    if (!bound) return Err(bound);
    auto ids = expand_job_threads(connection, {trimmed(unit.thread_id)});
    if (!ids) return Err(ids);
    if (auto allowed = check_threads_not_running(connection, *ids, running_job_ids, "archiving"); !allowed) {
      return Err(allowed);
    }
    for (const std::string& id : *ids) {
      if (done.count(id) > 0) continue;
      update->reset();
      if (auto b = update->bind(1, "archived"); !b) return Err(b);
      if (auto b = update->bind(2, updated_at); !b) return Err(b);
      if (auto b = update->bind(3, id); !b) return Err(b);
      if (auto ran = update->run(); !ran) return Err(ran);
      archived.push_back(id);
      done.insert(id);
    }
  }
  return archived;
}

}  // namespace

Result<std::vector<std::string>> archive_roduzazed_units(
    HistoryStore& store, const std::vector<records::stored::RoduzazedUnitBind>& units,
    std::string_view updated_at, const std::set<std::string>& running_job_ids) {
  auto connection = store.writer();
  if (!connection) return Err(connection.error(), connection.error_kind());
  // The write lock is taken before the first read, so each unit's threads are read and written in
  // one state. What was written before a failure is kept, as unit by unit archiving promises.
  sqlite::Transaction transaction(*connection, sqlite::TransactionMode::kImmediate);
  if (!transaction.begun()) return Err(transaction.begun().error());
  auto archived = archive_units_on(*connection, units, updated_at, running_job_ids);
  if (auto committed = transaction.commit(); !committed) return Err(committed);
  return archived;
}

}  // namespace quorvex::brain
