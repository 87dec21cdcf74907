#include "brain/raw_events.h"

#include <cstdint>
#include <optional>
#include <string>

#include "brain/observation_write.h"
#include "brain/store_helpers.h"
#include "sqlite/row_binder.h"
#include "support/text.h"

namespace quorvex::brain {
namespace {

std::optional<std::string> event_string_of(const Json& object, std::string_view key) {
  const Json* value = json_member(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

bool string_equals(const Json& object, std::string_view key, std::string_view expected) {
  const Json* value = json_member(object, key);
  return value != nullptr && value->is_string() && value->get_ref<const std::string&>() == expected;
}

// JSON text of a member that is present and not null.
Result<std::optional<std::string>> json_text_of(const Json& object, std::string_view key) {
  const Json* value = json_member(object, key);
  if (value == nullptr || value->is_null()) return std::optional<std::string>();
  auto text = to_json_text(*value);
  if (!text.ok()) return Err(text);
  return std::optional<std::string>(std::move(*text));
}

std::optional<std::string> event_label_field(const Json& event, std::string_view key) {
  if (auto own = non_blank_trimmed(json_member(event, key))) return own;
  if (const Json* metadata = json_member(event, "metadata")) return non_blank_trimmed(json_member(*metadata, key));
  return std::nullopt;
}

// The metadata object a target gets when the source's label and wire kind are carried onto it (the
// source's own metadata, else the target's, with them put in), or nothing where neither is found and the
// target keeps its own member as it was.
std::optional<Json> carried_metadata(const Json& source, const Json& target, const std::optional<std::string>& label,
                                     const std::optional<std::string>& wire_kind) {
  Json metadata = Json::object();
  if (const Json* own = json_member(source, "metadata"); own != nullptr && own->is_object()) {
    metadata = *own;
  } else if (const Json* theirs = json_member(target, "metadata"); theirs != nullptr && theirs->is_object()) {
    metadata = *theirs;
  }
  if (label) metadata["label"] = *label;
  if (wire_kind) metadata["wireKind"] = *wire_kind;
  if (metadata.empty()) return std::nullopt;
  return metadata;
}

// The event's metadata as stored: its label and wire kind carried in, as carry_event_label_and_wire_kind
// puts them on a copy of it.
Result<std::optional<std::string>> stored_event_metadata_text(const Json& event) {
  if (event.is_object() || event.is_null()) {
    if (std::optional<Json> metadata = carried_metadata(event, event, event_label_field(event, "label"),
                                                        event_label_field(event, "wireKind"))) {
      auto text = to_json_text(*metadata);
      if (!text.ok()) return Err(text);
      return std::optional<std::string>(std::move(*text));
    }
  }
  return json_text_of(event, "metadata");
}

using sqlite::RowBinder;

constexpr const char* kInsertRawEventSql =
    "INSERT INTO raw_events "
    "(storage_id, id, thread_id, turn_id, event_index, type, role, tool_call_id, name, status, "
    "content, args_json, result, error, metadata_json, images_json, created_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// The event's row: its columns as stored, its metadata with its label and wire kind carried in.
Status insert_event_row(sqlite::Statement& insert, std::string_view thread_id, std::string_view turn_id,
                        std::int64_t index, const std::string& storage_id, const Json& event) {
  auto args = json_text_of(event, "args");
  if (!args.ok()) return Err(args);
  auto metadata = stored_event_metadata_text(event);
  if (!metadata.ok()) return Err(metadata);
  auto images = json_text_of(event, "images");
  if (!images.ok()) return Err(images);
  std::string id = event_string_of(event, "id").value_or(std::string(turn_id) + ":raw:" + std::to_string(index));
  RowBinder row(insert);
  row.add(storage_id)
      .add(id)
      .add(thread_id)
      .add(turn_id)
      .add(index)
      .add(event_string_of(event, "type").value_or("message"))
      .add(event_string_of(event, "role"))
      .add(event_string_of(event, "toolCallId"))
      .add(event_string_of(event, "name"))
      .add(event_string_of(event, "status"))
      .add(event_string_of(event, "content"))
      .add(*args)
      .add(event_string_of(event, "result"))
      .add(event_string_of(event, "error"))
      .add(*metadata)
      .add(*images)
      .add(event_string_of(event, "createdAt"));
  return row.run();
}

// One event of the turn at its index, with its observation.
Status insert_turn_raw_event(sqlite::Statement& insert, ObservationWriter& observations, std::string_view thread_id,
                             std::string_view turn_id, std::int64_t index, const Json& source) {
  const std::string storage_id = std::string(turn_id) + ":" + std::to_string(index);
  if (Status written = insert_event_row(insert, thread_id, turn_id, index, storage_id, source); !written.ok())
    return written;
  return observations.upsert(storage_id, json_member(source, "observation"));
}

// The turn's event rows that `where` picks (bound to the turn id and `index`). Every observation table
// names its event row with ON DELETE CASCADE and every connection turns foreign keys on
// (sqlite::Connection::open), so the observation rows hanging off an event go with it in the same
// statement: one search of each table for the deleted ids, where deleting them table by table first
// searched each twice.
Status delete_raw_event_rows(sqlite::Connection& connection, std::string_view where, std::string_view turn_id,
                             const std::optional<std::int64_t>& index) {
  auto statement = connection.prepare_kept("DELETE FROM raw_events WHERE " + std::string(where));
  if (!statement.ok()) return Err(statement);
  if (Status bound = statement->bind(1, turn_id); !bound.ok()) return bound;
  if (index) {
    if (Status bound = statement->bind(2, *index); !bound.ok()) return bound;
  }
  return statement->run();
}

// Whether any event row of the turn is where `where` picks (bound as delete_raw_event_rows binds it).
Result<bool> holds_raw_event_rows(sqlite::Connection& connection, std::string_view where, std::string_view turn_id,
                                  const std::optional<std::int64_t>& index) {
  auto any = connection.prepare_kept("SELECT 1 FROM raw_events WHERE " + std::string(where) + " LIMIT 1");
  if (!any.ok()) return Err(any);
  if (Status bound = any->bind(1, turn_id); !bound.ok()) return Err(bound);
  if (index) {
    if (Status bound = any->bind(2, *index); !bound.ok()) return Err(bound);
  }
  auto found = any->step();
  if (!found.ok()) return Err(found);
  any->reset();  // no read left open while the deletes run
  return *found;
}

}  // namespace

Status delete_turn_raw_events(sqlite::Connection& connection, std::string_view turn_id) {
  // A turn stored for the first time has nothing to delete; most writes are of that kind.
  auto found = holds_raw_event_rows(connection, "turn_id = ?", turn_id, std::nullopt);
  if (!found.ok()) return Err(found);
  if (!*found) return {};
  return delete_raw_event_rows(connection, "turn_id = ?", turn_id, std::nullopt);
}

Status delete_turn_raw_events_from(sqlite::Connection& connection, std::string_view turn_id, std::int64_t first) {
  return delete_raw_event_rows(connection, "turn_id = ? AND event_index >= ?", turn_id, first);
}

Status write_turn_raw_event(sqlite::Connection& connection, ObservationWriter& observations, std::string_view thread_id,
                            std::string_view turn_id, std::int64_t index, const Json& source) {
  // A round's new event has no row at its index yet, nor any observation row hanging off one: the
  // deletes are run only over a row that stands.
  constexpr const char* kAtIndex = "turn_id = ? AND event_index = ?";
  auto found = holds_raw_event_rows(connection, kAtIndex, turn_id, index);
  if (!found.ok()) return Err(found);
  if (*found) {
    if (Status cleared = delete_raw_event_rows(connection, kAtIndex, turn_id, index); !cleared.ok()) return cleared;
  }
  auto insert = connection.prepare_kept(kInsertRawEventSql);
  if (!insert.ok()) return Err(insert);
  return insert_turn_raw_event(*insert, observations, thread_id, turn_id, index, source);
}

Status insert_turn_raw_events(sqlite::Connection& connection, std::string_view thread_id,
                              std::string_view turn_id, const Json* events) {
  if (Status cleared = delete_turn_raw_events(connection, turn_id); !cleared.ok()) return cleared;
  if (events == nullptr || !events->is_array() || events->empty()) return {};
  auto insert = connection.prepare_kept(kInsertRawEventSql);
  if (!insert.ok()) return Err(insert);
  ObservationWriter observations(connection);
  std::int64_t index = 0;
  for (const Json& source : *events) {
    if (Status written = insert_turn_raw_event(*insert, observations, thread_id, turn_id, index, source);
        !written.ok()) {
      return written;
    }
    ++index;
  }
  return {};
}

Result<Json> remove_message_from_turns(const Json& turns, std::string_view message_id) {
  Json kept = Json::array();
  bool found = false;
  if (turns.is_array()) {
    for (const Json& turn : turns) {
      if (const Json* user_message = json_member(turn, "userMessage");
          user_message != nullptr && string_equals(*user_message, "id", message_id)) {
        found = true;
        continue;
      }
      const Json* events = json_member(turn, "rawEvents");
      if (events == nullptr || !events->is_array()) {
        kept.push_back(turn);
        continue;
      }
      Json remaining = events_not_for_message_id(*events, message_id);
      if (remaining.size() == events->size()) {
        kept.push_back(turn);
        continue;
      }
      found = true;
      if (remaining.empty()) continue;
      Json copy = turn;
      copy["rawEvents"] = std::move(remaining);
      kept.push_back(std::move(copy));
    }
  }
  if (!found) return Err("truncate_after: message not found: " + std::string(message_id));
  return kept;
}

void carry_event_label_and_wire_kind(const Json& source, Json& target) {
  if (!target.is_object() && !target.is_null()) return;
  auto label = event_label_field(source, "label");
  auto wire_kind = event_label_field(source, "wireKind");
  std::optional<Json> metadata = carried_metadata(source, target, label, wire_kind);
  if (label) target["label"] = *label;
  if (wire_kind) target["wireKind"] = *wire_kind;
  if (metadata) target["metadata"] = std::move(*metadata);
}

bool event_matches_message_id(const Json& event, std::string_view message_id) {
  return string_equals(event, "id", message_id) || string_equals(event, "toolCallId", message_id);
}

Json events_not_for_message_id(const Json& raw_events, std::string_view message_id) {
  Json kept = Json::array();
  if (!raw_events.is_array()) return kept;
  for (const Json& event : raw_events) {
    if (!event_matches_message_id(event, message_id)) kept.push_back(event);
  }
  return kept;
}

}  // namespace quorvex::brain
