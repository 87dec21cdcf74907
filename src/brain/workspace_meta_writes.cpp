#include "brain/workspace_meta_writes.h"

#include <string>

#include "brain/brain_open.h"
#include "brain/history_store.h"
#include "support/text.h"

namespace quorvex::brain {

Status save_workspace_meta(HistoryStore& store, const Json& project) {
  auto connection = store.writer();
  if (!connection) return Err(connection.error(), connection.error_kind());
  return save_meta_value(*connection, "workspace", project);
}

Status replace_tab_thread_map(sqlite::Connection& connection, const Json& map) {
  if (auto cleared = connection.exec("DELETE FROM tab_thread_map"); !cleared) return cleared;
  if (!map.is_object() || map.empty()) return {};
  auto insert = connection.prepare("INSERT INTO tab_thread_map (scope, thread_id) VALUES (?, ?)");
  if (!insert) return Err(insert);
  for (const auto& [scope, thread_id] : map.items()) {
    if (!thread_id.is_string()) continue;
    insert->reset();
    if (auto bound = insert->bind(1, scope); !bound) return bound;
    if (auto bound = insert->bind(2, thread_id.get_ref<const std::string&>()); !bound) return bound;
    if (auto ran = insert->run(); !ran) return ran;
  }
  return {};
}

Status save_tab_thread_map(HistoryStore& store, const Json& map) {
  auto connection = store.writer();
  if (!connection) return Err(connection.error(), connection.error_kind());
  // One transaction, so a failed refill keeps the earlier map instead of an empty or partial one.
  sqlite::Transaction transaction(*connection, sqlite::TransactionMode::kImmediate);
  if (!transaction.begun()) return transaction.begun();
  return transaction.commit_or_rollback(replace_tab_thread_map(*connection, map));
}

Status record_desk_chat_thread(HistoryStore& store, std::string_view thread_id) {
  const std::string id = trimmed(thread_id);
  if (id.empty()) return {};
  return save_tab_thread_map(store, Json{{std::string(kWorkspaceScope), id}});
}

}  // namespace quorvex::brain
