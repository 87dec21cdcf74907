#include "brain/thread_meta_update.h"

#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "brain/brain_open.h"
#include "brain/history_store.h"
#include "brain/store_helpers.h"
#include "brain/thread_load.h"
#include "support/text.h"
#include "support/time.h"

namespace quorvex::brain {
namespace {

constexpr std::string_view kThreadIdRequired = "thread.id is required for update_thread_meta";

std::optional<std::string> string_value(const Json& thread, std::string_view key) {
  return string_field(thread, key);
}

// The JSON text of a member that is present and not null; nothing otherwise.
Result<std::optional<std::string>> json_value_text(const Json& thread, std::string_view key) {
  auto it = thread.find(key);
  if (it == thread.end() || it->is_null()) return std::optional<std::string>();
  auto text = to_json_text(*it);
  if (!text) return Err(text);
  return std::optional<std::string>(std::move(text).value());
}

// NULL, unreadable JSON and a missing row all read as an empty object.
Result<Json> stored_metadata_or_empty(sqlite::Connection& connection, const std::string& thread_id) {
  auto stmt = connection.prepare("SELECT metadata_json FROM threads WHERE id = ?");
  if (!stmt) return Err(stmt);
  if (auto bound = stmt->bind(1, thread_id); !bound) return Err(bound);
  auto row = stmt->step();
  if (!row) return Err(row);
  if (!*row) return Json::object();
  auto text = stmt->column_optional_text(0);
  if (!text) return Json::object();
  auto parsed = parse_json_string(*text);
  return parsed ? std::move(*parsed) : Json::object();
}

// The entry's string key; empty when it has none.
std::string key_of(const Json& entry) {
  const Json* key = entry.is_object() ? find_member(entry, "key") : nullptr;
  return key && key->is_string() ? key->get<std::string>() : std::string();
}

// The queue a write of the window keeps: the window's own queue (`written`, in its order), and every keyed
// entry of the stored queue that the write does not speak for: one whose key the window had not seen when it
// wrote (`base`) and its queue does not hold, as a message queued from outside the window (the phone)
// between the window's read and its write, or one the window left out of its base because it sends it now.
// Such an entry keeps its place ahead of the next stored entry the window's queue holds, else it goes last.
// A message a turn has taken off the queue (`store`) is spoken for by no write: while it is still kept it
// stays where it is, and once its turn saved it no write brings it back.
Json queue_keeping_unseen(const Json& stored, const Json& written, const std::vector<std::string>& base,
                          const HistoryStore& store) {
  Json own = Json::array();
  std::set<std::string> own_keys;
  for (const Json& entry : written) {
    const std::string key = key_of(entry);
    if (!key.empty() && store.is_queued_send_taken(key)) continue;
    if (!key.empty()) own_keys.insert(key);
    own.push_back(entry);
  }
  if (!stored.is_array()) return own;
  std::set<std::string> known(own_keys);
  for (const std::string& key : base) {
    if (!store.is_queued_send_taken(key)) known.insert(key);
  }
  std::map<std::string, std::vector<Json>> ahead_of;  // by the key of the window's entry they stand before
  std::vector<Json> unseen;
  for (const Json& entry : stored) {
    const std::string key = key_of(entry);
    if (key.empty()) continue;
    if (known.insert(key).second) {
      unseen.push_back(entry);
    } else if (own_keys.contains(key) && !unseen.empty()) {
      auto& before = ahead_of[key];
      before.insert(before.end(), std::make_move_iterator(unseen.begin()), std::make_move_iterator(unseen.end()));
      unseen.clear();
    }
  }
  Json queue = Json::array();
  for (Json& entry : own) {
    if (auto before = ahead_of.find(key_of(entry)); before != ahead_of.end()) {
      for (Json& kept : before->second) queue.push_back(std::move(kept));
      ahead_of.erase(before);
    }
    queue.push_back(std::move(entry));
  }
  for (Json& kept : unseen) queue.push_back(std::move(kept));
  return queue;
}

struct MetaValues {
  std::optional<std::string> title, summary, tags, status, model, active_plan, ledger, metadata, updated_at;
};

Result<MetaValues> build_meta_values(sqlite::Connection& connection, const HistoryStore& store, const Json& thread,
                                     const std::string& id,
                                     const std::optional<std::vector<std::string>>& queued_sends_base) {
  MetaValues values;
  values.title = string_value(thread, "title");
  values.summary = string_value(thread, "summary");
  auto tags = json_value_text(thread, "tags");
  if (!tags) return Err(tags);
  values.tags = *tags;
  values.status = string_value(thread, "status");
  values.model = string_value(thread, "model");
  auto plan = json_value_text(thread, "activePlan");
  if (!plan) return Err(plan);
  values.active_plan = *plan;
  auto ledger = json_value_text(thread, "ledger");
  if (!ledger) return Err(ledger);
  values.ledger = *ledger;
  auto metadata = thread.find("metadata");
  if (metadata != thread.end() && !metadata->is_null()) {
    auto stored = stored_metadata_or_empty(connection, id);
    if (!stored) return Err(stored);
    Json patch = *metadata;
    const Json* written = patch.is_object() ? find_member(patch, kQueuedSendsKey) : nullptr;
    if (queued_sends_base && written && written->is_array() && stored->is_object()) {
      const Json* kept = find_member(*stored, kQueuedSendsKey);
      patch[std::string(kQueuedSendsKey)] = queue_keeping_unseen(kept ? *kept : Json(), *written, *queued_sends_base, store);
    }
    auto text = to_json_text(merge_object_keys(*stored, patch));
    if (!text) return Err(text);
    values.metadata = std::move(text).value();
  }
  values.updated_at = string_value(thread, "updatedAt");
  return values;
}

Status run_meta_update(sqlite::Connection& connection, const MetaValues& values, const std::string& id) {
  auto stmt = connection.prepare(
      "UPDATE threads SET "
      "title = COALESCE(?, title), "
      "summary = COALESCE(?, summary), "
      "tags_json = COALESCE(?, tags_json), "
      "status = COALESCE(?, status), "
      "model = COALESCE(?, model), "
      "active_plan_json = COALESCE(?, active_plan_json), "
      "ledger_json = COALESCE(?, ledger_json), "
      "metadata_json = COALESCE(?, metadata_json), "
      "updated_at = COALESCE(?, updated_at) "
      "WHERE id = ?");
  if (!stmt) return Err(stmt);
  const std::optional<std::string>* bound_values[] = {&values.title,  &values.summary,  &values.tags,
                                                      &values.status, &values.model,    &values.active_plan,
                                                      &values.ledger, &values.metadata, &values.updated_at};
  int index = 1;
  for (const auto* value : bound_values) {
    if (auto bound = stmt->bind(index++, *value); !bound) return bound;
  }
  if (auto bound = stmt->bind(index, id); !bound) return bound;
  return stmt->run();
}

}  // namespace

Result<Json> update_thread_meta(HistoryStore& store, const Json& thread,
                                const std::optional<std::vector<std::string>>& queued_sends_base) {
  auto id = string_field(thread, "id");
  if (!id) return Err(std::string(kThreadIdRequired));
  {
    auto connection = store.writer();
    if (!connection) return Err(connection.error(), connection.error_kind());
    // The write lock is taken before the stored metadata is read, so the merge never drops a
    // metadata write that another connection commits in between.
    sqlite::Transaction transaction(*connection, sqlite::TransactionMode::kImmediate);
    if (!transaction.begun()) return Err(transaction.begun().error());

    auto count = [&]() -> Result<std::int64_t> {
      auto stmt = connection->prepare("SELECT COUNT(*) FROM threads WHERE id = ?");
      if (!stmt) return Err(stmt);
      if (auto bound = stmt->bind(1, *id); !bound) return Err(bound);
      auto row = stmt->step();
      if (!row) return Err(row);
      return *row ? stmt->column_int64(0) : 0;
    }();
    // A failing count is treated as no row: nothing is written.
    if (!count || *count == 0) {
      if (auto committed = transaction.commit(); !committed) return Err(committed);
      return thread;
    }

    auto values = build_meta_values(*connection, store, thread, *id, queued_sends_base);
    Status work = values ? run_meta_update(*connection, *values, *id) : Status(Err(values));
    if (auto committed = transaction.commit_or_rollback(std::move(work)); !committed) {
      return Err(committed);
    }
  }
  auto loaded = load_stored_thread(store, *id);
  if (!loaded) return Err(loaded);
  if (!*loaded) return Err(std::string(kUpdateThreadMetaVanished));
  return std::move(**loaded);
}

namespace {

// Reads the thread's metadata object (an empty object when it has none), lets `change` alter it and,
// when it says so, writes it back and touches `updated_at`. false when the trimmed id is blank, has
// no row, or `change` left the metadata as it was.
template <class Change>
Result<bool> change_thread_metadata(sqlite::Connection& connection, std::string_view thread_id, Change change) {
  const std::string id = trimmed(thread_id);
  if (id.empty()) return false;

  auto stmt = connection.prepare("SELECT metadata_json FROM threads WHERE id = ?");
  if (!stmt) return Err(stmt);
  if (auto bound = stmt->bind(1, id); !bound) return Err(bound);
  auto row = stmt->step();
  if (!row) return Err(row);
  if (!*row) return false;

  Json metadata = Json::object();
  if (auto text = stmt->column_optional_text(0); text && !trim_white_space(*text).empty()) {
    auto parsed = parse_json_string(*text);
    if (parsed && !parsed->is_object()) return Err(std::string(kThreadMetadataNotObject));
    if (parsed) metadata = std::move(*parsed);
  }
  if (!change(metadata)) return false;
  auto text = to_json_text(metadata);
  if (!text) return Err(text);

  auto update = connection.prepare("UPDATE threads SET metadata_json = ?, updated_at = ? WHERE id = ?");
  if (!update) return Err(update);
  if (auto bound = update->bind(1, *text); !bound) return Err(bound);
  if (auto bound = update->bind(2, brain_time_now()); !bound) return Err(bound);
  if (auto bound = update->bind(3, id); !bound) return Err(bound);
  if (auto ran = update->run(); !ran) return Err(ran);
  return true;
}

}  // namespace

Result<bool> stamp_thread_roduzazed_job(sqlite::Connection& connection, std::string_view thread_id,
                                        std::string_view job_id, std::string_view slot) {
  return change_thread_metadata(connection, thread_id, [&](Json& metadata) {
    metadata["roduzazedJobId"] = std::string(job_id);
    metadata["roduzazedSlot"] = std::string(slot);
    return true;
  });
}

Result<bool> record_thread_roduzazed_run(sqlite::Connection& connection, std::string_view thread_id,
                                         std::string_view job_id, const Json& run) {
  return change_thread_metadata(connection, thread_id, [&](Json& metadata) {
    const auto stamped = metadata.find("roduzazedJobId");
    if (stamped == metadata.end() || !stamped->is_string()) return false;
    if (trim_white_space(stamped->get_ref<const std::string&>()) != trim_white_space(job_id)) return false;
    metadata[std::string(kRoduzazedRunKey)] = run;
    return true;
  });
}

Json merge_object_keys(const Json& base, const Json& patch) {
  if (!base.is_object() || !patch.is_object()) return patch;
  Json merged = base;
  for (const auto& [key, value] : patch.items()) merged[key] = value;
  return merged;
}

Result<bool> append_queued_send(HistoryStore& store, std::string_view thread_id, const Json& entry) {
  const std::string id = trimmed(thread_id);
  if (id.empty()) return false;
  auto connection = store.writer();
  if (!connection) return Err(connection.error(), connection.error_kind());
  sqlite::Transaction transaction(*connection, sqlite::TransactionMode::kImmediate);
  if (!transaction.begun()) return Err(transaction.begun().error());
  bool found = false;
  auto work = [&]() -> Status {
    auto exists = connection->prepare("SELECT 1 FROM threads WHERE id = ?");
    if (!exists) return Err(exists);
    if (auto bound = exists->bind(1, id); !bound) return bound;
    auto row = exists->step();
    if (!row) return Err(row);
    if (!*row) return {};
    found = true;
    auto stored = stored_metadata_or_empty(*connection, id);
    if (!stored) return Err(stored);
    Json metadata = stored->is_object() ? std::move(*stored) : Json::object();
    Json& queue = metadata[std::string(kQueuedSendsKey)];
    if (!queue.is_array()) queue = Json::array();
    const Json* key = entry.is_object() ? find_member(entry, "key") : nullptr;
    for (const Json& kept : queue) {
      if (key && kept.is_object() && kept.value("key", Json()) == *key) return {};
    }
    queue.push_back(entry);
    auto text = to_json_text(metadata);
    if (!text) return Err(text);
    auto update = connection->prepare("UPDATE threads SET metadata_json = ? WHERE id = ?");
    if (!update) return Err(update);
    if (auto bound = update->bind(1, *text); !bound) return bound;
    if (auto bound = update->bind(2, id); !bound) return bound;
    return update->run();
  };
  if (auto committed = transaction.commit_or_rollback(work()); !committed) return Err(committed);
  return found;
}

}  // namespace quorvex::brain
