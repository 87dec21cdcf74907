#include "brain/feed_item_parts.h"

#include <unordered_map>
#include <utility>

#include "brain/conversation_feed.h"
#include "brain/feed_values.h"
#include "brain/observation_read.h"
#include "brain/store_helpers.h"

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

// Parsed JSON text of a column, or nothing when NULL or unparsable. The lists
// of most rows are empty: "[]" is taken as it stands.
Result<std::optional<Json>> json_column(const sqlite::Statement& row, int column) {
  auto text = read_optional_text_view(row, column);
  if (!text.ok()) return Err(text);
  if (!*text) return std::optional<Json>();
  if (**text == "[]") return std::optional<Json>(Json::array());
  auto parsed = parse_json(**text);
  if (!parsed.ok()) return std::optional<Json>();
  return std::optional<Json>(std::move(parsed).value());
}

std::string_view feed_type(std::string_view kind) {
  if (kind == "tool") return "tool";
  if (kind == "system") return "system";
  if (kind == "user_message") return "user";
  return "text";
}

// Whether insert_if_meaningful keeps the value.
bool meaningful(const std::optional<Json>& value) {
  if (!value || value->is_null()) return false;
  return !((value->is_array() || value->is_object()) && value->empty());
}

Result<Json> build_observation(const sqlite::Statement& row, const FeedColumns& c) {
  Json observation = Json::object();
  const auto texts = observation_text_columns();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    auto value = read_optional_text_view(row, c.observation_texts[i]);
    if (!value.ok()) return Err(value);
    if (*value) observation[std::string(texts[i].key)] = std::string(**value);
  }
  const auto integers = observation_integer_columns();
  for (std::size_t i = 0; i < integers.size(); ++i) {
    auto value = read_optional_integer(row, c.observation_integers[i]);
    if (!value.ok()) return Err(value);
    insert_optional_integer(observation, integers[i].key, *value);
  }
  const auto flags = observation_flag_columns();
  for (std::size_t i = 0; i < flags.size(); ++i) {
    auto value = read_optional_integer(row, c.observation_flags[i]);
    if (!value.ok()) return Err(value);
    insert_optional_flag(observation, flags[i].key, *value);
  }
  for (std::size_t i = 0; i < std::size(kObservationLists); ++i) {
    auto value = json_column(row, c.observation_lists[i]);
    if (!value.ok()) return Err(value);
    if (*value && (*value)->is_array()) insert_if_meaningful(observation, kObservationLists[i].key, *value);
  }
  auto changes = json_column(row, c.completed_changes);
  if (!changes.ok()) return Err(changes);
  if (*changes && (*changes)->is_array()) {
    insert_if_meaningful(observation, "completed_changes", normalize_completed_changes(std::move(**changes)));
  }
  auto failures = json_column(row, c.apply_failures);
  if (!failures.ok()) return Err(failures);
  if (*failures && (*failures)->is_array()) insert_if_meaningful(observation, "apply_failures", *failures);
  auto flight = json_column(row, c.flight);
  if (!flight.ok()) return Err(flight);
  if (*flight && (*flight)->is_object()) insert_if_meaningful(observation, "mutationFlight", *flight);
  auto inspections = json_column(row, c.inspections);
  if (!inspections.ok()) return Err(inspections);
  if (*inspections && (*inspections)->is_array()) insert_if_meaningful(observation, "inspections", *inspections);
  auto outcome = json_column(row, c.read_outcome);
  if (!outcome.ok()) return Err(outcome);
  if (*outcome && (*outcome)->is_object()) {
    for (auto& [key, value] : (*outcome)->items()) observation[key] = value;
  }
  auto step = json_column(row, c.browser_step);
  if (!step.ok()) return Err(step);
  if (*step && (*step)->is_object()) {
    for (auto& [key, value] : (*step)->items()) observation[key] = value;
  }
  return observation;
}

Result<Json> build_metadata(const sqlite::Statement& row, const FeedColumns& c, std::string_view role) {
  auto stored = json_column(row, c.metadata);
  if (!stored.ok()) return Err(stored);
  Json metadata = (*stored && (*stored)->is_object()) ? std::move(**stored) : Json::object();
  if (role != "assistant") return metadata;

  auto completed_at = read_optional_text(row, c.turn_completed_at);
  if (!completed_at.ok()) return Err(completed_at);
  insert_optional_text(metadata, "turnCompletedAt", *completed_at);
  auto model = read_optional_text(row, c.turn_model);
  if (!model.ok()) return Err(model);
  insert_optional_text(metadata, "model", *model);
  auto usage = read_row_token_usage(row, c.token_usage);
  if (!usage.ok()) return Err(usage);
  if (*usage) metadata["usage"] = std::move(**usage);
  auto tool_count = read_optional_integer(row, c.tool_count);
  if (!tool_count.ok()) return Err(tool_count);
  if (*tool_count && **tool_count > 0) metadata["toolCount"] = **tool_count;
  return metadata;
}

}  // namespace

Result<FeedColumns> feed_columns(const sqlite::Statement& row) {
  std::unordered_map<std::string, int> by_name;
  for (int i = 0; i < row.column_count(); ++i) by_name.emplace(row.column_name(i), i);
  std::optional<std::string> missing;
  auto find = [&](std::string_view column) {
    auto it = by_name.find(std::string(column));
    if (it != by_name.end()) return it->second;
    if (!missing) missing = std::string(column);
    return -1;
  };
  FeedColumns c;
  c.kind = find("item_kind");
  c.role = find("item_role");
  c.turn_id = find("turn_id");
  c.item_id = find("item_id");
  c.thread_id = find("thread_id");
  c.turn_index = find("turn_index");
  c.event_index = find("event_index");
  c.content = find("content");
  c.images = find("images_json");
  c.name = find("name");
  c.status = find("status");
  c.args = find("args_json");
  c.result = find("result");
  c.error = find("error");
  c.created_at = find("created_at");
  c.metadata = find("metadata_json");
  c.turn_completed_at = find("turn_completed_at");
  c.turn_model = find("turn_model");
  c.token_usage = find("token_usage_json");
  c.tool_count = find("tool_count");
  c.completed_changes = find("observation_completed_changes_json");
  c.flight = find("observation_flight_json");
  c.apply_failures = find("observation_apply_failures_json");
  c.inspections = find("observation_inspections_json");
  c.read_outcome = find("observation_read_outcome_json");
  c.browser_step = find("observation_browser_step_json");
  for (const auto& entry : observation_text_columns()) c.observation_texts.push_back(find(entry.view_column));
  for (const auto& entry : observation_integer_columns()) c.observation_integers.push_back(find(entry.view_column));
  for (const auto& entry : observation_flag_columns()) c.observation_flags.push_back(find(entry.view_column));
  for (std::size_t i = 0; i < std::size(kObservationLists); ++i) {
    c.observation_lists[i] = find(kObservationLists[i].column);
  }
  if (missing) return Err("no such column: " + *missing);
  return c;
}

Result<FeedItemParts> read_feed_item(const sqlite::Statement& row, const FeedColumns& c) {
  FeedItemParts item;
  auto kind = read_text_view(row, c.kind);
  if (!kind.ok()) return Err(kind);
  item.type = feed_type(*kind);
  for (auto [column, target] : {std::pair{c.role, &item.role}, std::pair{c.turn_id, &item.turn_id},
                                std::pair{c.item_id, &item.id}, std::pair{c.thread_id, &item.thread_id}}) {
    auto value = read_text_view(row, column);
    if (!value.ok()) return Err(value);
    *target = *value;
  }
  auto turn_index = read_integer(row, c.turn_index);
  if (!turn_index.ok()) return Err(turn_index);
  item.turn_ordinal = *turn_index;
  auto event_index = read_integer(row, c.event_index);
  if (!event_index.ok()) return Err(event_index);
  item.event_index = *event_index;

  for (auto [column, target] :
       {std::pair{c.content, &item.content}, std::pair{c.name, &item.name}, std::pair{c.status, &item.status},
        std::pair{c.result, &item.result}, std::pair{c.error, &item.error},
        std::pair{c.created_at, &item.created_at}}) {
    auto value = read_optional_text_view(row, column);
    if (!value.ok()) return Err(value);
    *target = *value;
  }
  auto images = json_column(row, c.images);
  if (!images.ok()) return Err(images);
  if (meaningful(*images)) item.images = std::move(*images);
  auto args = json_column(row, c.args);
  if (!args.ok()) return Err(args);
  if (*args) {
    std::optional<Json> summary = summarize_tool_args(**args);
    if (meaningful(summary)) item.args = std::move(summary);
  }

  auto observation = build_observation(row, c);
  if (!observation.ok()) return Err(observation);
  item.observation = std::move(*observation);
  auto metadata = build_metadata(row, c, item.role);
  if (!metadata.ok()) return Err(metadata);
  item.metadata = std::move(*metadata);

  if (*kind == "tool") {
    item.label = non_blank_trimmed(json_member(item.metadata, "label"));
    item.wire_kind = non_blank_trimmed(json_member(item.metadata, "wireKind"));
  }
  return item;
}

Json feed_item_json(FeedItemParts parts) {
  Json item = Json::object();
  item["id"] = parts.id;
  item["threadId"] = parts.thread_id;
  item["turnId"] = parts.turn_id;
  item["turnOrdinal"] = parts.turn_ordinal;
  item["eventIndex"] = parts.event_index;
  item["type"] = parts.type;
  item["role"] = parts.role;
  for (auto [key, value] : {std::pair{"content", &parts.content}, std::pair{"name", &parts.name},
                            std::pair{"status", &parts.status}, std::pair{"result", &parts.result},
                            std::pair{"error", &parts.error}, std::pair{"createdAt", &parts.created_at}}) {
    if (*value) item[key] = **value;
  }
  if (parts.images) item["images"] = std::move(*parts.images);
  if (parts.args) item["args"] = std::move(*parts.args);
  if (!parts.observation.empty()) item["observation"] = std::move(parts.observation);
  if (!parts.metadata.empty()) item["metadata"] = std::move(parts.metadata);
  if (parts.label) item["label"] = *parts.label;
  if (parts.wire_kind) item["wireKind"] = *parts.wire_kind;
  return item;
}

// The same item written straight to the text, its members in the byte order
// of their keys, as a Json object writes them.
void write_feed_item(JsonWriter& writer, const FeedItemParts& parts) {
  auto optional_text = [&](const char* key, const std::optional<std::string_view>& value) {
    if (!value) return;
    writer.key(key);
    writer.string(*value);
  };
  auto text = [&](const char* key, std::string_view value) {
    writer.key(key);
    writer.string(value);
  };
  writer.begin_object();
  if (parts.args) {
    writer.key("args");
    writer.json(*parts.args);
  }
  optional_text("content", parts.content);
  optional_text("createdAt", parts.created_at);
  optional_text("error", parts.error);
  writer.key("eventIndex");
  writer.signed_integer(parts.event_index);
  text("id", parts.id);
  if (parts.images) {
    writer.key("images");
    writer.json(*parts.images);
  }
  if (parts.label) text("label", *parts.label);
  if (!parts.metadata.empty()) {
    writer.key("metadata");
    writer.json(parts.metadata);
  }
  optional_text("name", parts.name);
  if (!parts.observation.empty()) {
    writer.key("observation");
    writer.json(parts.observation);
  }
  optional_text("result", parts.result);
  text("role", parts.role);
  optional_text("status", parts.status);
  text("threadId", parts.thread_id);
  text("turnId", parts.turn_id);
  writer.key("turnOrdinal");
  writer.signed_integer(parts.turn_ordinal);
  text("type", parts.type);
  if (parts.wire_kind) text("wireKind", *parts.wire_kind);
  writer.end_object();
}

}  // namespace quorvex::brain
