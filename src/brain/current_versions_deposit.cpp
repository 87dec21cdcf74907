#include "brain/current_versions_deposit.h"

#include <string>
#include <utility>

#include "brain/brain_open.h"
#include "brain/history_store.h"
#include "brain/store_helpers.h"
#include "support/text.h"
#include "support/time.h"

namespace quorvex::brain {
namespace {

constexpr char kDepositKey[] = "currentVersionsDeposit";

// The stored metadata text of a thread; nothing inside when the row is missing.
struct StoredMetadata {
  bool found = false;
  std::optional<std::string> text;
};

Result<StoredMetadata> read_metadata(sqlite::Connection& connection, const std::string& thread_id) {
  auto stmt = connection.prepare_kept("SELECT metadata_json FROM threads WHERE id = ?");
  if (!stmt) return Err(stmt);
  if (auto bound = stmt->bind(1, thread_id); !bound) return Err(bound);
  auto row = stmt->step();
  if (!row) return Err(row);
  if (!*row) return StoredMetadata{};
  return StoredMetadata{true, stmt->column_optional_text(0)};
}

Status write_deposit(sqlite::Connection& connection, const std::string& thread_id,
                     const std::optional<Json>& deposit) {
  auto stored = read_metadata(connection, thread_id);
  if (!stored) return Err(stored);
  if (!stored->found) return {};  // a thread that is not stored takes no deposit

  Json metadata = Json::object();
  if (stored->text && !trim_white_space(*stored->text).empty()) {
    // Unreadable metadata is replaced; valid JSON of another type is refused.
    auto parsed = parse_json_string(*stored->text);
    if (parsed && !parsed->is_object()) return Err(std::string(kThreadMetadataNotObject));
    if (parsed) metadata = std::move(*parsed);
  }
  if (deposit && deposit->is_object()) {
    metadata[kDepositKey] = *deposit;
  } else {
    metadata.erase(kDepositKey);
  }
  std::optional<std::string> text;
  if (!metadata.empty()) {
    auto written = to_json_text(metadata);
    if (!written) return Err(written);
    text = std::move(written).value();
  }

  auto update = connection.prepare_kept("UPDATE threads SET metadata_json = ?, updated_at = ? WHERE id = ?");
  if (!update) return Err(update);
  if (auto bound = update->bind(1, text); !bound) return bound;
  if (auto bound = update->bind(2, brain_time_now()); !bound) return bound;
  if (auto bound = update->bind(3, thread_id); !bound) return bound;
  return update->run();
}

}  // namespace

Result<std::optional<Json>> load_thread_current_versions_deposit(HistoryStore& store,
                                                                 std::string_view thread_id) {
  const std::string id = trimmed(thread_id);
  if (id.empty()) return std::optional<Json>();
  auto connection = store.reader();
  if (!connection) return Err(connection.error(), connection.error_kind());
  auto stored = read_metadata(*connection, id);
  if (!stored) return Err(stored);
  if (!stored->text || trim_white_space(*stored->text).empty()) return std::optional<Json>();
  auto metadata = parse_json(*stored->text);
  if (!metadata) return Err(metadata);
  if (!metadata->is_object()) return std::optional<Json>();
  auto deposit = metadata->find(kDepositKey);
  if (deposit == metadata->end() || !deposit->is_object()) return std::optional<Json>();
  return std::optional<Json>(*deposit);
}

Status save_thread_current_versions_deposit(HistoryStore& store,
                                            std::string_view thread_id, const std::optional<Json>& deposit) {
  const std::string id = trimmed(thread_id);
  if (id.empty()) return Err("thread_id is required");
  auto connection = store.writer();
  if (!connection) return Err(connection.error(), connection.error_kind());
  // The write lock is taken before the metadata is read, so a metadata write of another
  // connection lands either wholly before or wholly after this one and is never lost.
  sqlite::Transaction transaction(*connection, sqlite::TransactionMode::kImmediate);
  if (!transaction.begun()) return transaction.begun();
  return transaction.commit_or_rollback(write_deposit(*connection, id, deposit));
}

Result<bool> clear_thread_current_versions_deposit(HistoryStore& store, std::string_view thread_id) {
  const std::string id = trimmed(thread_id);
  if (id.empty()) return Err("thread_id is required");
  {
    auto connection = store.reader();
    if (!connection) return Err(connection.error(), connection.error_kind());
    auto stored = read_metadata(*connection, id);
    if (!stored) return Err(stored);
    if (!stored->text || trim_white_space(*stored->text).empty()) return false;
    auto metadata = parse_json_string(*stored->text);
    if (!metadata || !metadata->is_object() || !metadata->contains(kDepositKey)) return false;
  }
  auto removed = save_thread_current_versions_deposit(store, id, std::nullopt);
  if (!removed.ok()) return Err(removed);
  return true;
}

}  // namespace quorvex::brain
