#include "brain/whiteboard_tombstone.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brain/brain_open.h"
#include "brain/history_store.h"
#include "brain/conversation_feed.h"
#include "brain/store_helpers.h"
#include "records/codec.h"
#include "brain/thread_load.h"
#include "brain/thread_meta_update.h"
#include "sqlite/sqlite.h"
#include "support/text.h"
#include "support/time.h"

namespace quorvex::brain {
namespace {

struct ResultRow {
  std::string storage_id;
  std::optional<std::string> metadata_json;
};

Result<std::vector<ResultRow>> whiteboard_result_rows(sqlite::Connection& connection,
                                                      const std::string& turn_id,
                                                      const std::string& tool_call_id) {
  auto statement = connection.prepare(
      "SELECT storage_id, metadata_json "
      "FROM raw_events "
      "WHERE turn_id = ? "
      "AND type = 'tool_result' "
      "AND name IN ('user.explain_with_whiteboard', 'explain_with_whiteboard') "
      "AND (IFNULL(tool_call_id, '') = ? OR id = ?)");
  if (!statement.ok()) return Err(statement);
  for (auto [index, value] :
       {std::pair{1, &turn_id}, std::pair{2, &tool_call_id}, std::pair{3, &tool_call_id}}) {
    if (Status bound = statement->bind(index, *value); !bound.ok()) return Err(bound);
  }
  std::vector<ResultRow> rows;
  for (;;) {
    auto step = statement->step();
    if (!step.ok()) return Err(step);
    if (!*step) return rows;
    rows.push_back({statement->column_text(0), statement->column_optional_text(1)});
  }
}

// Every matching row gets the same mark; all of them or none are written.
Status mark_whiteboard_results(sqlite::Connection& connection, const std::vector<ResultRow>& rows,
                               const std::string& deleted_at) {
  auto update = connection.prepare("UPDATE raw_events SET metadata_json = ? WHERE storage_id = ?");
  if (!update.ok()) return Err(update);
  const Json mark = {{"whiteboardDeletedAt", deleted_at}};
  for (const ResultRow& row : rows) {
    Json stored =
        row.metadata_json ? parse_json_string(*row.metadata_json).value_or(Json::object()) : Json::object();
    auto text = to_json_text(merge_object_keys(stored, mark));
    if (!text.ok()) return Err(text);
    update->reset();
    if (Status bound = update->bind(1, *text); !bound.ok()) return bound;
    if (Status bound = update->bind(2, row.storage_id); !bound.ok()) return bound;
    if (Status done = update->run(); !done.ok()) return done;
  }
  return {};
}

Status tombstone_in_store(HistoryStore& store, const std::string& turn_id,
                          const std::string& tool_call_id, const std::string& deleted_at) {
  auto connection = store.writer();
  if (!connection.ok()) return Err(connection.error(), connection.error_kind());
  sqlite::Transaction transaction(*connection, sqlite::TransactionMode::kImmediate);
  if (!transaction.begun().ok()) return transaction.begun();
  auto rows = whiteboard_result_rows(*connection, turn_id, tool_call_id);
  if (!rows.ok()) return Err(rows);
  if (rows->empty()) return Err("No whiteboard tool result matched that turn and tool call.");
  return transaction.commit_or_rollback(mark_whiteboard_results(*connection, *rows, deleted_at));
}

}  // namespace

const records::RecordDescription<WhiteboardTombstoned>& describe(records::Tag<WhiteboardTombstoned>) {
  using R = WhiteboardTombstoned;
  static const auto description = records::RecordDescription<R>("WhiteboardTombstoned")
                                      .required("feed", &R::feed)
                                      .required("thread", &R::thread);
  return description;
}

Result<Json> update_whiteboard_raw_event_metadata(HistoryStore& store,
                                                  const records::stored::TombstoneWhiteboardArgs& args) {
  const std::string thread_id = trimmed(args.thread_id);
  const std::string turn_id = trimmed(args.turn_id);
  const std::string tool_call_id = trimmed(args.tool_call_id);
  if (thread_id.empty() || turn_id.empty() || tool_call_id.empty()) {
    return Err("threadId, turnId, and toolCallId are required to tombstone a whiteboard.");
  }
  if (Status marked = tombstone_in_store(store, turn_id, tool_call_id, brain_time_now()); !marked.ok()) {
    return Err(marked);
  }
  auto thread = load_stored_thread(store, thread_id);
  if (!thread.ok()) return Err(thread);
  if (!*thread) return Err(std::string(kWhiteboardTombstoneVanished));
  auto feed = load_conversation_feed(store, thread_id);
  if (!feed.ok()) return Err(feed);
  Json result = Json::object();
  result["feed"] = std::move(*feed);
  result["thread"] = std::move(**thread);
  return result;
}

}  // namespace quorvex::brain
