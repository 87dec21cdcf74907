#include "brain/conversation_feed.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brain/feed_item_parts.h"
#include "brain/feed_rows_sql.h"
#include "brain/history_store.h"
#include "brain/store_helpers.h"
#include "sqlite/sqlite.h"
#include "support/json_writer.h"

namespace quorvex::brain {
namespace {

// Calls `take` with the parts of each feed row in feed order.
Status for_each_feed_item_parts(sqlite::Connection& db, std::string_view thread_id,
                                const std::function<Status(FeedItemParts)>& take) {
  auto stmt = db.prepare(thread_feed_rows_query());
  if (!stmt.ok()) return Err(stmt);
  auto bound = stmt->bind(1, thread_id);
  if (!bound.ok()) return Err(bound);

  std::optional<FeedColumns> columns;
  while (true) {
    auto has_row = stmt->step();
    if (!has_row.ok()) return Err(has_row);
    if (!*has_row) break;
    if (!columns) {  // column names are the same for every row
      auto found = feed_columns(*stmt);
      if (!found.ok()) return Err(found);
      columns = std::move(found).value();
    }
    auto item = read_feed_item(*stmt, *columns);
    if (!item.ok()) return Err(item);
    if (auto st = take(std::move(item).value()); !st.ok()) return st;
  }
  return {};
}

}  // namespace

Status for_each_conversation_feed_item(sqlite::Connection& db, std::string_view thread_id,
                                       const std::function<Status(Json)>& take) {
  return for_each_feed_item_parts(db, thread_id,
                                  [&](FeedItemParts parts) { return take(feed_item_json(std::move(parts))); });
}

Result<std::vector<Json>> load_conversation_feed(HistoryStore& store,
                                                 std::string_view thread_id) {
  auto db = store.reader();
  if (!db.ok()) return Err(db.error(), db.error_kind());
  std::vector<Json> items;
  auto read = for_each_conversation_feed_item(*db, thread_id, [&](Json item) -> Status {
    items.push_back(std::move(item));
    return {};
  });
  if (!read.ok()) return Err(read);
  return items;
}

Result<std::string> load_conversation_feed_text(HistoryStore& store,
                                                std::string_view thread_id) {
  auto db = store.reader();
  if (!db.ok()) return Err(db.error(), db.error_kind());
  JsonWriter writer(TextForm::kCompact);
  writer.begin_array();
  auto read = for_each_feed_item_parts(*db, thread_id, [&](FeedItemParts item) -> Status {
    write_feed_item(writer, item);
    return {};
  });
  if (!read.ok()) return Err(read);
  writer.end_array();
  return std::move(writer).finish();
}

void lift_tool_item_label_and_wire_kind(Json& item) {
  if (!item.is_object()) return;
  auto metadata = item.find("metadata");
  if (metadata == item.end()) return;
  auto label = non_blank_trimmed(json_member(*metadata, "label"));
  auto wire_kind = non_blank_trimmed(json_member(*metadata, "wireKind"));
  if (!non_blank_trimmed(json_member(item, "label")) && label) item["label"] = *label;
  if (!non_blank_trimmed(json_member(item, "wireKind")) && wire_kind) item["wireKind"] = *wire_kind;
}

Json normalize_completed_change(Json change) {
  if (!change.is_object()) return change;
  if (!non_blank_trimmed(json_member(change, "kind"))) {
    change["kind"] = non_blank_trimmed(json_member(change, "operation")).value_or("edit");
  }
  if (const Json* bytes = json_member(change, "content_bytes");
      bytes != nullptr && bytes->is_number_integer()) {
    if (!bytes->is_number_unsigned() ||
        bytes->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
      return change;
    }
  }
  if (const Json* chars = json_member(change, "contentChars");
      chars != nullptr && chars->is_number_integer()) {
    bool positive = chars->is_number_unsigned() ? chars->get<std::uint64_t>() > 0 : chars->get<std::int64_t>() > 0;
    if (positive) {
      Json size = *chars;
      change["content_bytes"] = size;
      change["bytes_written"] = size;
    }
  }
  return change;
}

Json normalize_completed_changes(Json changes) {
  if (!changes.is_array()) return changes;
  for (auto& change : changes) change = normalize_completed_change(std::move(change));
  return changes;
}

}  // namespace quorvex::brain
