#include "brain/thread_list.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brain/brain_open.h"
#include "brain/history_store.h"
#include "brain/feed_values.h"
#include "brain/queued_send_taking.h"
#include "brain/store_helpers.h"
#include "brain/thread_job_ids.h"
#include "brain/thread_load.h"
#include "brain/thread_meta_update.h"
#include "brain/thread_titles.h"
#include "records/codec.h"
#include "support/text.h"

namespace quorvex::brain {
namespace {

// Newest first by the last change, else the creation, else 1970-01-01. Older
// stores wrote some `updated_at` values as epoch milliseconds (digits only);
// those sort by the time they stand for. Times the database cannot read sort last.
std::string newest_first() {
  const std::string time = "COALESCE(updated_at, created_at, '1970-01-01')";
  return "ORDER BY CASE WHEN " + time + " GLOB '[0-9]*' AND " + time +
         " NOT GLOB '*[^0-9]*' THEN datetime(CAST(" + time +
         " AS INTEGER) / 1000, 'unixepoch') ELSE datetime(" + time + ") END DESC";
}

constexpr std::string_view kUntitledQuery =
    "SELECT threads.id, turns.user_message_json FROM threads "
    "LEFT JOIN turns ON turns.thread_id = threads.id "
    "AND turns.turn_index = (SELECT MIN(t2.turn_index) FROM turns t2 WHERE t2.thread_id = threads.id "
    "AND CASE WHEN json_valid(t2.metadata_json) THEN IFNULL(json_extract(t2.metadata_json, '$.roduzazedSessionCard'), 0) ELSE 0 END <> 1) "
    "WHERE IFNULL(TRIM(threads.title), '') IN ('', 'New Chat', 'New Thread', 'Side chat')";

std::string summaries_query() {
  return "SELECT id, title, summary, status, model, created_at, updated_at, turn_count, metadata_json FROM ("
         "SELECT threads.id, threads.title, threads.summary, threads.status, threads.model, "
         "threads.created_at, threads.updated_at, threads.metadata_json, COUNT(turns.id) AS turn_count "
         "FROM threads "
         "LEFT JOIN turns ON turns.thread_id = threads.id "
         "AND CASE WHEN json_valid(turns.metadata_json) THEN IFNULL(json_extract(turns.metadata_json, '$.roduzazedSessionCard'), 0) ELSE 0 END <> 1 GROUP BY threads.id) " +
         newest_first();
}

std::string thread_ids_query() { return "SELECT id FROM threads " + newest_first(); }

struct Retitle {
  std::string thread_id;
  std::string title;
};

// Titles from the first user message for threads that still have a placeholder.
Result<std::vector<Retitle>> collect_retitles(sqlite::Connection& db) {
  auto statement = db.prepare(kUntitledQuery);
  if (!statement.ok()) return Err(statement);
  std::vector<Retitle> retitles;
  auto read = for_each_row(*statement, [&](const sqlite::Statement& row) -> Status {
    auto id = read_text(row, 0);
    if (!id.ok()) return Err(id);
    auto message = read_optional_text(row, 1);
    if (!message.ok()) return Err(message);
    if (!*message || trim_white_space(**message).empty()) return {};
    auto title = collapse_whitespace(message_text(parse_json_text(*message).value_or(Json())));
    if (!title.empty()) retitles.push_back({std::move(id).value(), std::move(title)});
    return {};
  });
  if (!read.ok()) return Err(read);
  return retitles;
}

// Metadata that is not text counts as unreadable: it never hides a thread.
std::optional<std::string> roduzazed_job_of_row(const sqlite::Statement& row, int column) {
  auto metadata = read_optional_text(row, column);
  if (!metadata.ok()) return std::nullopt;
  return roduzazed_job_id_from_metadata(*metadata);
}

// The record a job's coding thread keeps of its job (thread_meta_update.h), when its metadata holds one.
std::optional<Json> kept_run_of_row(const sqlite::Statement& row, int column) {
  auto metadata = read_optional_text(row, column);
  if (!metadata.ok()) return std::nullopt;
  auto parsed = parse_json_text(*metadata);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const auto kept = parsed->find(kRoduzazedRunKey);
  if (kept == parsed->end() || !kept->is_object()) return std::nullopt;
  return *kept;
}

// The messages a chat keeps queued behind its running turn, when its metadata holds a non-empty list:
// those a turn has taken to send (and not saved yet) left out, as they wait no longer.
std::optional<Json> queued_sends_of_row(const sqlite::Statement& row, int column, const HistoryStore& store) {
  auto metadata = read_optional_text(row, column);
  if (!metadata.ok()) return std::nullopt;
  auto parsed = parse_json_text(*metadata);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const auto kept = parsed->find(kQueuedSendsKey);
  if (kept == parsed->end() || !kept->is_array()) return std::nullopt;
  Json waiting = Json::array();
  for (const Json& entry : *kept) {
    const std::string_view key = queued_send_key_of(entry);
    if (key.empty() || !store.is_queued_send_taken(key)) waiting.push_back(entry);
  }
  if (waiting.empty()) return std::nullopt;
  return waiting;
}

struct Summaries {
  Json threads = Json::array();
  Json job_threads = Json::array();
};

Result<Summaries> read_summaries(sqlite::Connection& db, const HistoryStore& store) {
  auto statement = db.prepare(summaries_query());
  if (!statement.ok()) return Err(statement);
  Summaries out;
  auto read = for_each_row(*statement, [&](const sqlite::Statement& row) -> Status {
    Json summary = Json::object();
    const char* required[] = {"id", "title", "summary", "status"};
    for (int column = 0; column < 4; ++column) {
      auto text = read_text(row, column);
      if (!text.ok()) return Err(text);
      summary[required[column]] = std::move(text).value();
    }
    const char* nullable[] = {"model", "createdAt", "updatedAt"};
    for (int column = 4; column < 7; ++column) {
      auto text = read_optional_text(row, column);
      if (!text.ok()) return Err(text);
      summary[nullable[column - 4]] = *text ? Json(std::move(**text)) : Json();
    }
    auto turn_count = read_integer(row, 7);
    if (!turn_count.ok()) return Err(turn_count);
    summary["turnCount"] = *turn_count;
    if (auto job = roduzazed_job_of_row(row, 8)) {
      summary["roduzazedJobId"] = std::move(*job);
      if (auto kept = kept_run_of_row(row, 8)) summary[std::string(kRoduzazedRunKey)] = std::move(*kept);
      out.job_threads.push_back(std::move(summary));
    } else {
      if (auto queued = queued_sends_of_row(row, 8, store)) summary[std::string(kQueuedSendsKey)] = std::move(*queued);
      out.threads.push_back(std::move(summary));
    }
    return {};
  });
  if (!read.ok()) return Err(read);
  return out;
}

Status read_map_and_project(sqlite::Connection& db, BrainIndex& index) {
  auto map = load_tab_thread_map(db);
  if (!map.ok()) return Err(map);
  index.tab_thread_map = std::move(map).value();
  auto project = load_meta_value(db, "workspace");
  if (!project.ok()) return Err(project);
  index.project = project->value_or(Json());
  return {};
}

bool thread_belongs_to_roduzazed_job(const Json& thread) {
  const Json* metadata = json_member(thread, "metadata");
  return metadata != nullptr && roduzazed_job_id_of(*metadata).has_value();
}

}  // namespace

const records::RecordDescription<ListedThread>& describe(records::Tag<ListedThread>) {
  using R = ListedThread;
  static const auto description = records::RecordDescription<R>("ListedThread")
                                      .required("id", &R::id)
                                      .required("title", &R::title)
                                      .required("summary", &R::summary)
                                      .required("status", &R::status)
                                      .optional("model", &R::model)
                                      .optional("createdAt", &R::created_at)
                                      .optional("updatedAt", &R::updated_at)
                                      .required("turnCount", &R::turn_count)
                                      .optional("roduzazedJobId", &R::roduzazed_job_id)
                                      .optional(kRoduzazedRunKey.data(), &R::roduzazed_run)
                                      .optional(kQueuedSendsKey.data(), &R::queued_sends);
  return description;
}

const records::RecordDescription<ListedBrainIndex>& describe(records::Tag<ListedBrainIndex>) {
  using R = ListedBrainIndex;
  static const auto description = records::RecordDescription<R>("ListedBrainIndex")
                                      .required("threads", &R::threads)
                                      .required("tabThreadMap", &R::tab_thread_map)
                                      .optional("project", &R::project)
                                      .required("roduzazedThreads", &R::roduzazed_threads);
  return description;
}

Json brain_index_json(const BrainIndex& index) {
  Json out = Json::object();
  out["threads"] = index.threads;
  out["tabThreadMap"] = index.tab_thread_map;
  out["project"] = index.project;
  out["roduzazedThreads"] = index.roduzazed_threads;
  return out;
}

Result<BrainIndex> list_brain_threads(HistoryStore& store) {
  auto db = store.writer();
  if (!db.ok()) return Err(db.error(), db.error_kind());

  auto retitles = collect_retitles(*db);
  if (!retitles.ok()) return Err(retitles);
  // Each update commits by itself; its own condition keeps a title set meanwhile.
  for (const auto& retitle : *retitles) {
    auto changed = retitle_thread_if_placeholder(*db, retitle.thread_id, retitle.title, std::nullopt);
    if (!changed.ok()) return Err(changed);
  }

  BrainIndex index;
  auto summaries = read_summaries(*db, store);
  if (!summaries.ok()) return Err(summaries);
  index.threads = std::move(summaries->threads);
  index.roduzazed_threads = std::move(summaries->job_threads);
  if (auto st = read_map_and_project(*db, index); !st.ok()) return Err(st);
  return index;
}

Result<BrainIndex> list_recent_threads(HistoryStore& store) {
  auto db = store.reader();
  if (!db.ok()) return Err(db.error(), db.error_kind());

  std::vector<std::string> ids;
  {
    auto statement = db->prepare(thread_ids_query());
    if (!statement.ok()) return Err(statement);
    auto read = for_each_row(*statement, [&](const sqlite::Statement& row) -> Status {
      auto id = read_text(row, 0);
      if (!id.ok()) return Err(id);
      ids.push_back(std::move(id).value());
      return {};
    });
    if (!read.ok()) return Err(read);
  }

  BrainIndex index;
  for (const auto& id : ids) {
    auto thread = load_thread_with_turns(*db, id);
    if (!thread.ok()) return Err(thread);
    if (!*thread || thread_belongs_to_roduzazed_job(**thread)) continue;  // gone meanwhile, or a job's thread
    index.threads.push_back(std::move(**thread));
  }
  if (auto st = read_map_and_project(*db, index); !st.ok()) return Err(st);
  return index;
}

Result<Json> load_tab_thread_map(sqlite::Connection& connection) {
  auto exists = table_exists(connection, "tab_thread_map");
  if (!exists.ok()) return Err(exists);
  Json map = Json::object();
  if (!*exists) return map;
  auto statement = connection.prepare("SELECT scope, thread_id FROM tab_thread_map");
  if (!statement.ok()) return Err(statement);
  auto read = for_each_row(*statement, [&](const sqlite::Statement& row) -> Status {
    auto scope = read_text(row, 0);
    if (!scope.ok()) return Err(scope);
    auto thread_id = read_text(row, 1);
    if (!thread_id.ok()) return Err(thread_id);
    map[std::move(scope).value()] = std::move(thread_id).value();
    return {};
  });
  if (!read.ok()) return Err(read);
  return map;
}

}  // namespace quorvex::brain
