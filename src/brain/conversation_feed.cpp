#include "brain/conversation_feed.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "brain/brain_open.h"
#include "brain/feed_rows_sql.h"
#include "brain/history_store.h"
#include "brain/feed_values.h"
#include "brain/observation_read.h"
#include "brain/store_helpers.h"
#include "sqlite/sqlite.h"
#include "support/json_writer.h"
#include "support/text.h"

namespace quorvex::brain {
namespace {

// A view column and the key it shows under.
struct ColumnKey {
  const char* column;
  const char* key;
};

constexpr ColumnKey kObservationLists[] = {
    {"observation_paths_json", "paths"},
    {"observation_queries_json", "queries"},
    {"observation_files_json", "files"},
    {"observation_edits_json", "edits"},
};

// Reads the columns of one feed row by name, with the type checks the feed needs.
class FeedRow {
 public:
  explicit FeedRow(const sqlite::Statement& row) : row_(row) {
    for (int i = 0; i < row.column_count(); ++i) index_.emplace(row.column_name(i), i);
  }

  Result<int> index(std::string_view column) const {
    auto it = index_.find(column);
    if (it == index_.end()) return Err("no such column: " + std::string(column));
    return it->second;
  }

  Result<std::string> text(std::string_view column) const {
    auto i = index(column);
    if (!i.ok()) return Err(i);
    return read_text(row_, *i);
  }

  Result<std::optional<std::string>> optional_text(std::string_view column) const {
    auto i = index(column);
    if (!i.ok()) return Err(i);
    return read_optional_text(row_, *i);
  }

  Result<std::optional<std::int64_t>> optional_integer(std::string_view column) const {
    auto i = index(column);
    if (!i.ok()) return Err(i);
    return read_optional_integer(row_, *i);
  }

  Result<std::int64_t> integer(std::string_view column) const {
    auto i = index(column);
    if (!i.ok()) return Err(i);
    return read_integer(row_, *i);
  }

  const sqlite::Statement& statement() const { return row_; }

 private:
  // Looked up by string_view: a feed row reads some seventy columns by name.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };

  const sqlite::Statement& row_;
  std::unordered_map<std::string, int, NameHash, std::equal_to<>> index_;
};

// Parsed JSON text of a column, or nothing when NULL or unparsable.
Result<std::optional<Json>> json_column(const FeedRow& row, std::string_view column) {
  auto text = row.optional_text(column);
  if (!text.ok()) return Err(text);
  return parse_json_text(*text);
}

std::string feed_type(std::string_view kind) {
  if (kind == "tool") return "tool";
  if (kind == "system") return "system";
  if (kind == "user_message") return "user";
  return "text";
}

Result<Json> build_observation(const FeedRow& row) {
  Json observation = Json::object();
  for (const auto& entry : observation_text_columns()) {
    auto value = row.optional_text(entry.view_column);
    if (!value.ok()) return Err(value);
    insert_optional_text(observation, entry.key, *value);
  }
  for (const auto& entry : observation_integer_columns()) {
    auto value = row.optional_integer(entry.view_column);
    if (!value.ok()) return Err(value);
    insert_optional_integer(observation, entry.key, *value);
  }
  for (const auto& entry : observation_flag_columns()) {
    auto value = row.optional_integer(entry.view_column);
    if (!value.ok()) return Err(value);
    insert_optional_flag(observation, entry.key, *value);
  }
  for (const auto& [column, key] : kObservationLists) {
    auto value = json_column(row, column);
    if (!value.ok()) return Err(value);
    if (*value && (*value)->is_array()) insert_if_meaningful(observation, key, *value);
  }
  auto changes = json_column(row, "observation_completed_changes_json");
  if (!changes.ok()) return Err(changes);
  if (*changes && (*changes)->is_array()) {
    insert_if_meaningful(observation, "completed_changes", normalize_completed_changes(std::move(**changes)));
  }
  return observation;
}

Result<Json> build_metadata(const FeedRow& row, std::string_view role) {
  auto stored = json_column(row, "metadata_json");
  if (!stored.ok()) return Err(stored);
  Json metadata = (*stored && (*stored)->is_object()) ? std::move(**stored) : Json::object();
  if (role != "assistant") return metadata;

  auto completed_at = row.optional_text("turn_completed_at");
  if (!completed_at.ok()) return Err(completed_at);
  insert_optional_text(metadata, "turnCompletedAt", *completed_at);
  auto model = row.optional_text("turn_model");
  if (!model.ok()) return Err(model);
  insert_optional_text(metadata, "model", *model);
  auto usage_column = row.index("token_usage_json");
  if (!usage_column.ok()) return Err(usage_column);
  auto usage = read_row_token_usage(row.statement(), *usage_column);
  if (!usage.ok()) return Err(usage);
  if (*usage) metadata["usage"] = std::move(**usage);
  auto tool_count = row.optional_integer("tool_count");
  if (!tool_count.ok()) return Err(tool_count);
  if (*tool_count && **tool_count > 0) metadata["toolCount"] = **tool_count;
  return metadata;
}

Result<Json> build_feed_item(const FeedRow& row) {
  auto kind = row.text("item_kind");
  if (!kind.ok()) return Err(kind);
  auto role = row.text("item_role");
  if (!role.ok()) return Err(role);
  auto turn_id = row.text("turn_id");
  if (!turn_id.ok()) return Err(turn_id);
  auto item_id = row.text("item_id");
  if (!item_id.ok()) return Err(item_id);
  auto thread_id = row.text("thread_id");
  if (!thread_id.ok()) return Err(thread_id);
  auto turn_index = row.integer("turn_index");
  if (!turn_index.ok()) return Err(turn_index);
  auto event_index = row.integer("event_index");
  if (!event_index.ok()) return Err(event_index);

  Json item = Json::object();
  item["id"] = *item_id;
  item["threadId"] = *thread_id;
  item["turnId"] = *turn_id;
  item["turnOrdinal"] = *turn_index;
  item["eventIndex"] = *event_index;
  item["type"] = feed_type(*kind);
  item["role"] = *role;

  auto content = row.optional_text("content");
  if (!content.ok()) return Err(content);
  insert_optional_text(item, "content", *content);
  auto images = json_column(row, "images_json");
  if (!images.ok()) return Err(images);
  insert_if_meaningful(item, "images", *images);
  for (const char* column : {"name", "status"}) {
    auto value = row.optional_text(column);
    if (!value.ok()) return Err(value);
    insert_optional_text(item, column, *value);
  }
  auto args = json_column(row, "args_json");
  if (!args.ok()) return Err(args);
  if (*args) insert_if_meaningful(item, "args", summarize_tool_args(**args));
  for (auto [column, key] : {ColumnKey{"result", "result"}, ColumnKey{"error", "error"},
                             ColumnKey{"created_at", "createdAt"}}) {
    auto value = row.optional_text(column);
    if (!value.ok()) return Err(value);
    insert_optional_text(item, key, *value);
  }

  auto observation = build_observation(row);
  if (!observation.ok()) return Err(observation);
  if (!observation->empty()) item["observation"] = std::move(*observation);

  auto metadata = build_metadata(row, *role);
  if (!metadata.ok()) return Err(metadata);
  if (!metadata->empty()) item["metadata"] = std::move(*metadata);

  if (*kind == "tool") lift_tool_item_label_and_wire_kind(item);
  return item;
}

}  // namespace

Status for_each_conversation_feed_item(sqlite::Connection& db, std::string_view thread_id,
                                       const std::function<Status(Json)>& take) {
  auto stmt = db.prepare(thread_feed_rows_query());
  if (!stmt.ok()) return Err(stmt);
  auto bound = stmt->bind(1, thread_id);
  if (!bound.ok()) return Err(bound);

  std::optional<FeedRow> row;
  while (true) {
    auto has_row = stmt->step();
    if (!has_row.ok()) return Err(has_row);
    if (!*has_row) break;
    if (!row) row.emplace(*stmt);  // column names are the same for every row
    auto item = build_feed_item(*row);
    if (!item.ok()) return Err(item);
    if (auto st = take(std::move(item).value()); !st.ok()) return st;
  }
  return {};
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
  auto read = for_each_conversation_feed_item(*db, thread_id, [&](Json item) -> Status {
    writer.json(item);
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
