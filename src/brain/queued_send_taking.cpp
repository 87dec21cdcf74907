#include "brain/queued_send_taking.h"

#include <utility>

#include "brain/store_helpers.h"
#include "brain/thread_meta_update.h"
#include "support/text.h"

namespace quorvex::brain {

std::string_view queued_send_key_of(const Json& entry) {
  if (!entry.is_object()) return {};
  const auto key = entry.find("key");
  if (key == entry.end() || !key->is_string()) return {};
  return key->get_ref<const std::string&>();
}

Status take_queued_send_in(sqlite::Connection& connection, const std::string& thread_id, std::string_view key) {
  if (key.empty()) return {};
  auto read = connection.prepare("SELECT metadata_json FROM threads WHERE id = ?");
  if (!read) return Err(read);
  if (auto bound = read->bind(1, thread_id); !bound) return bound;
  auto row = read->step();
  if (!row) return Err(row);
  if (!*row) return {};
  auto text = read->column_optional_text(0);
  if (!text) return {};
  auto parsed = parse_json_string(*text);
  if (!parsed || !parsed->is_object()) return {};
  Json metadata = std::move(*parsed);
  const auto queue = metadata.find(std::string(kQueuedSendsKey));
  if (queue == metadata.end() || !queue->is_array()) return {};
  Json kept = Json::array();
  for (const Json& entry : *queue) {
    if (queued_send_key_of(entry) != key) kept.push_back(entry);
  }
  if (kept.size() == queue->size()) return {};
  *queue = std::move(kept);
  auto written = to_json_text(metadata);
  if (!written) return Err(written);
  auto update = connection.prepare("UPDATE threads SET metadata_json = ? WHERE id = ?");
  if (!update) return Err(update);
  if (auto bound = update->bind(1, *written); !bound) return bound;
  if (auto bound = update->bind(2, thread_id); !bound) return bound;
  return update->run();
}

Status drop_queued_send(HistoryStore& store, std::string_view thread_id, std::string_view key) {
  const std::string id = trimmed(thread_id);
  if (id.empty() || key.empty()) return {};
  auto connection = store.writer();
  if (!connection) return Err(connection.error(), connection.error_kind());
  sqlite::Transaction transaction(*connection, sqlite::TransactionMode::kImmediate);
  if (!transaction.begun()) return transaction.begun();
  Status dropped = transaction.commit_or_rollback(take_queued_send_in(*connection, id, key));
  // Marked while the write connection is still held: no queue write lands between the two.
  if (dropped.ok()) store.mark_queued_send_taken(key);
  return dropped;
}

}  // namespace quorvex::brain
