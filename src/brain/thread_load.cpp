#include "brain/thread_load.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "brain/brain_open.h"
#include "brain/history_store.h"
#include "brain/feed_values.h"
#include "brain/observation_read.h"
#include "brain/store_helpers.h"
#include "brain/stored_event_feed.h"
#include "records/codec.h"
#include "support/json_writer.h"

namespace quorvex::brain {
namespace {

constexpr const char* kTurnsKey = "turns";

constexpr std::string_view kThreadQuery =
    "SELECT id, title, summary, tags_json, status, model, active_plan_json, ledger_json, metadata_json, "
    "created_at, updated_at FROM threads WHERE id = ? LIMIT 1";
constexpr std::string_view kTurnsQuery =
    "SELECT id, user_message_json, started_at, completed_at, token_usage_json, tool_count, model, "
    "metadata_json, remote_tunnel_run_id, cloud_run_id FROM turns WHERE thread_id = ? "
    "AND CASE WHEN json_valid(metadata_json) THEN IFNULL(json_extract(metadata_json, '$.roduzazedSessionCard'), 0) ELSE 0 END <> 1 ORDER BY turn_index ASC";
constexpr std::string_view kTurnsNewestFirstQuery =
    "SELECT id, user_message_json, started_at, completed_at, token_usage_json, tool_count, model, "
    "metadata_json, remote_tunnel_run_id, cloud_run_id FROM turns WHERE thread_id = ? "
    "AND CASE WHEN json_valid(metadata_json) THEN IFNULL(json_extract(metadata_json, '$.roduzazedSessionCard'), 0) ELSE 0 END <> 1 ORDER BY turn_index DESC";
constexpr std::string_view kOneTurnQuery =
    "SELECT id, user_message_json, started_at, completed_at, token_usage_json, tool_count, model, "
    "metadata_json, remote_tunnel_run_id, cloud_run_id FROM turns WHERE thread_id = ? AND id = ?";
constexpr std::string_view kHoldsTurnQuery =
    "SELECT 1 FROM turns WHERE id = ? AND thread_id = ? "
    "AND CASE WHEN json_valid(metadata_json) THEN IFNULL(json_extract(metadata_json, '$.roduzazedSessionCard'), 0) ELSE 0 END <> 1";
constexpr std::string_view kTurnIdsNewestFirstQuery =
    "SELECT id FROM turns WHERE thread_id = ? "
    "AND CASE WHEN json_valid(metadata_json) THEN IFNULL(json_extract(metadata_json, '$.roduzazedSessionCard'), 0) ELSE 0 END <> 1 ORDER BY turn_index DESC";
constexpr std::string_view kEventsQuery =
    "SELECT storage_id, id, type, role, tool_call_id, name, status, content, args_json, result, error, "
    "metadata_json, images_json, created_at FROM raw_events WHERE turn_id = ? ORDER BY event_index ASC";
// The same columns with the calls' arguments and the images read as NULL and a result as '' when there is one;
// a question card's call and result keep theirs: they are what the user was asked and answered.
constexpr std::string_view kEventsWithoutPayloadsQuery =
    "SELECT storage_id, id, type, role, tool_call_id, name, status, content, "
    "CASE WHEN name = 'user_ask_question' THEN args_json ELSE NULL END, "
    "CASE WHEN result IS NULL THEN NULL WHEN name = 'user_ask_question' THEN result ELSE '' END, error, "
    "metadata_json, NULL, created_at FROM raw_events "
    "WHERE turn_id = ? ORDER BY event_index ASC";
// Of those only the events a reader of the turn's messages, replies and answers looks at: the messages, any
// event with a role and the question cards (a name holding the tool's, so one written with white space around it
// is kept too).
constexpr std::string_view kMessageEventsQuery =
    "SELECT storage_id, id, type, role, tool_call_id, name, status, content, "
    "CASE WHEN name = 'user_ask_question' THEN args_json ELSE NULL END, "
    "CASE WHEN result IS NULL THEN NULL WHEN name = 'user_ask_question' THEN result ELSE '' END, error, "
    "metadata_json, NULL, created_at FROM raw_events "
    "WHERE turn_id = ? AND (type = 'message' OR role IS NOT NULL OR name LIKE '%user_ask_question%') "
    "ORDER BY event_index ASC";

// Copies a column into the object: required text, text or null, or text when present.
Status put_text(Json& object, const char* key, const sqlite::Statement& row, int column) {
  auto value = read_text(row, column);
  if (!value.ok()) return Err(value);
  object[key] = std::move(value).value();
  return {};
}

Status put_text_or_null(Json& object, const char* key, const sqlite::Statement& row, int column) {
  auto value = read_optional_text(row, column);
  if (!value.ok()) return Err(value);
  object[key] = *value ? Json(std::move(**value)) : Json();
  return {};
}

Status put_text_if_present(Json& object, const char* key, const sqlite::Statement& row, int column) {
  auto value = read_optional_text(row, column);
  if (!value.ok()) return Err(value);
  insert_optional_text(object, key, *value);
  return {};
}

// The parsed JSON text of a column, or `fallback` when NULL or unreadable.
Status put_json(Json& object, const char* key, const sqlite::Statement& row, int column, Json fallback) {
  auto text = read_optional_text(row, column);
  if (!text.ok()) return Err(text);
  auto parsed = parse_json_text(*text);
  object[key] = parsed ? std::move(*parsed) : std::move(fallback);
  return {};
}

// Reads the turns of one thread, preparing the event statement once for all turns.
class TurnLoader {
 public:
  explicit TurnLoader(sqlite::Connection& connection, StoredEventFields fields = StoredEventFields::kAll)
      : connection_(connection), observations_(connection), fields_(fields) {}

  // Calls `take` with each turn object in order (only the turn `only_id` when given); the first error ends
  // the call.
  Status for_each(std::string_view thread_id, const std::function<Status(Json)>& take,
                  std::optional<std::string_view> only_id = std::nullopt) {
    return walk(only_id ? kOneTurnQuery : kTurnsQuery, thread_id, only_id, [&take](Json turn) -> Result<bool> {
      if (auto st = take(std::move(turn)); !st.ok()) return Err(st);
      return true;
    });
  }

  // Calls `take` with each turn object, the newest first, until it answers kStop, each next turn read as it
  // answered; the first error ends the call.
  Status for_each_newest_first(std::string_view thread_id, const std::function<Result<NextTurnRead>(Json)>& take) {
    const Status read = walk(kTurnsNewestFirstQuery, thread_id, std::nullopt, [&](Json turn) -> Result<bool> {
      auto next = take(std::move(turn));
      if (!next.ok()) return Err(next);
      observe_ = *next != NextTurnRead::kMessagesAndAnswers;
      return *next != NextTurnRead::kStop;
    });
    observe_ = true;
    return read;
  }

 private:
  // Builds each turn the query gives for the thread (and the turn `only_id` when given), with its events read
  // through one statement, and hands it to `take` while it answers true; the first error ends the walk.
  Status walk(std::string_view query, std::string_view thread_id, std::optional<std::string_view> only_id,
              const std::function<Result<bool>(Json)>& take) {
    auto turns_statement = connection_.prepare_kept(query);
    if (!turns_statement.ok()) return Err(turns_statement);
    auto events_statement = connection_.prepare_kept(
        fields_ == StoredEventFields::kAll ? kEventsQuery : kEventsWithoutPayloadsQuery);
    if (!events_statement.ok()) return Err(events_statement);
    if (auto st = turns_statement->bind(1, thread_id); !st.ok()) return Err(st);
    if (only_id) {
      if (auto st = turns_statement->bind(2, *only_id); !st.ok()) return Err(st);
    }
    auto messages_statement = connection_.prepare_kept(kMessageEventsQuery);
    if (!messages_statement.ok()) return Err(messages_statement);
    events_ = &*events_statement;
    messages_ = &*messages_statement;
    Status read;
    while (read.ok()) {
      auto has_row = turns_statement->step();
      if (!has_row.ok()) {
        read = Err(has_row);
        break;
      }
      if (!*has_row) break;
      auto turn = build_turn(*turns_statement);
      if (!turn.ok()) {
        read = Err(turn);
        break;
      }
      auto more = take(std::move(turn).value());
      if (!more.ok()) {
        read = Err(more);
      } else if (!*more) {
        break;
      }
    }
    events_ = nullptr;
    messages_ = nullptr;
    return read;
  }

  Result<Json> build_turn(const sqlite::Statement& row) {
    auto id = read_text(row, 0);
    if (!id.ok()) return Err(id);
    auto metadata_text = read_optional_text(row, 7);
    if (!metadata_text.ok()) return Err(metadata_text);
    auto metadata = parse_json_text(*metadata_text);
    // The stored metadata spreads over the top level; the columns win.
    Json turn = metadata && metadata->is_object() ? std::move(*metadata) : Json::object();
    turn["id"] = *id;
    Status st = put_json(turn, "userMessage", row, 1, Json());
    if (st.ok()) st = put_text_or_null(turn, "startedAt", row, 2);
    if (st.ok()) st = put_text_or_null(turn, "completedAt", row, 3);
    if (st.ok()) st = put_json(turn, "tokenUsage", row, 4, Json::object());
    if (st.ok()) {
      auto tool_count = read_integer(row, 5);
      if (!tool_count.ok()) return Err(tool_count);
      turn["toolCount"] = *tool_count;
    }
    if (st.ok()) st = put_text_or_null(turn, "model", row, 6);
    if (st.ok()) st = put_text_or_null(turn, "remoteTunnelRunId", row, 8);
    if (st.ok()) st = put_text_or_null(turn, "cloudRunId", row, 9);
    if (!st.ok()) return Err(st);

    auto events = load_events(*id);
    if (!events.ok()) return Err(events);
    turn["rawEvents"] = std::move(events).value();
    return turn;
  }

  Result<Json> load_events(const std::string& turn_id) {
    sqlite::Statement& statement = observe_ ? *events_ : *messages_;
    statement.reset();
    if (auto st = statement.bind(1, turn_id); !st.ok()) return Err(st);
    Json items = Json::array();
    auto read = for_each_row(statement, [&](const sqlite::Statement& row) -> Status {
      auto event = build_event(row);
      if (!event.ok()) return Err(event);
      const Json* created_at = event->contains("createdAt") ? &(*event)["createdAt"] : nullptr;
      std::string fallback =
          created_at != nullptr && created_at->is_string() ? created_at->get<std::string>() : "";
      for (auto& item : tool_event_feed_item(*event, fallback)) items.push_back(std::move(item));
      return {};
    });
    statement.reset();
    if (!read.ok()) return Err(read);
    return items;
  }

  Result<Json> build_event(const sqlite::Statement& row) {
    auto storage_id = read_text(row, 0);
    if (!storage_id.ok()) return Err(storage_id);
    Json event = Json::object();
    Status st = put_text(event, "id", row, 1);
    if (st.ok()) st = put_text(event, "type", row, 2);
    if (st.ok()) st = put_text_if_present(event, "role", row, 3);
    if (st.ok()) st = put_text_if_present(event, "toolCallId", row, 4);
    if (st.ok()) st = put_text_if_present(event, "name", row, 5);
    if (st.ok()) st = put_text_if_present(event, "status", row, 6);
    if (st.ok()) st = put_text_if_present(event, "content", row, 7);
    if (st.ok()) st = put_json(event, "args", row, 8, Json::object());
    if (st.ok()) st = put_text_if_present(event, "result", row, 9);
    if (st.ok()) st = put_text_if_present(event, "error", row, 10);
    if (!st.ok()) return Err(st);

    // Trouble with an observation never fails the load: it shows as null.
    if (observe_) {
      auto observation = observations_.read(*storage_id);
      event["observation"] = observation.ok() && *observation ? std::move(**observation) : Json();
    } else {
      event["observation"] = Json();
    }

    st = put_json(event, "metadata", row, 11, Json());
    if (st.ok()) st = put_json(event, "images", row, 12, Json());
    if (st.ok()) st = put_text_if_present(event, "createdAt", row, 13);
    if (!st.ok()) return Err(st);
    lift_event_label_fields(event);
    return event;
  }

  sqlite::Connection& connection_;
  ObservationReader observations_;
  StoredEventFields fields_;
  // The turn read next is read whole (its events as fields_ asks, with their observations), else only its
  // message events (messages_), without observations.
  bool observe_ = true;
  sqlite::Statement* events_ = nullptr;
  sqlite::Statement* messages_ = nullptr;
};

}  // namespace

const records::RecordDescription<StoredThreadView>& describe(records::Tag<StoredThreadView>) {
  using R = StoredThreadView;
  static const auto description = records::RecordDescription<R>("StoredThreadView")
                                      .required("id", &R::id)
                                      .required("title", &R::title)
                                      .required("summary", &R::summary)
                                      .optional("tags", &R::tags)
                                      .required("status", &R::status)
                                      .optional("model", &R::model)
                                      .optional("activePlan", &R::active_plan)
                                      .optional("ledger", &R::ledger)
                                      .optional("metadata", &R::metadata)
                                      .optional("createdAt", &R::created_at)
                                      .optional("updatedAt", &R::updated_at)
                                      .required(kTurnsKey, &R::turns);
  return description;
}

Result<std::optional<Json>> read_thread_row(sqlite::Connection& connection, std::string_view thread_id) {
  auto statement = connection.prepare_kept(kThreadQuery);
  if (!statement.ok()) return Err(statement);
  if (auto st = statement->bind(1, thread_id); !st.ok()) return Err(st);
  auto has_row = statement->step();
  if (!has_row.ok()) return Err(has_row);
  if (!*has_row) return std::optional<Json>();

  const sqlite::Statement& row = *statement;
  Json thread = Json::object();
  Status st = put_text(thread, "id", row, 0);
  if (st.ok()) st = put_text(thread, "title", row, 1);
  if (st.ok()) st = put_text(thread, "summary", row, 2);
  if (st.ok()) st = put_json(thread, "tags", row, 3, Json::array());
  if (st.ok()) st = put_text(thread, "status", row, 4);
  if (st.ok()) st = put_text_or_null(thread, "model", row, 5);
  if (st.ok()) st = put_json(thread, "activePlan", row, 6, Json());
  if (st.ok()) st = put_json(thread, "ledger", row, 7, Json::array());
  if (st.ok()) st = put_json(thread, "metadata", row, 8, Json());
  if (st.ok()) st = put_text_or_null(thread, "createdAt", row, 9);
  if (st.ok()) st = put_text_or_null(thread, "updatedAt", row, 10);
  if (!st.ok()) return Err(st);
  return std::optional<Json>(std::move(thread));
}

Result<std::optional<Json>> load_thread_with_turns(sqlite::Connection& connection,
                                                   std::string_view thread_id) {
  auto thread = read_thread_row(connection, thread_id);
  if (!thread.ok() || !*thread) return thread;
  auto turns = load_thread_turns(connection, thread_id);
  if (!turns.ok()) return Err(turns);
  (**thread)[kTurnsKey] = std::move(turns).value();
  return thread;
}

Result<std::optional<Json>> load_thread_with_turn_before(sqlite::Connection& connection,
                                                         std::string_view thread_id, std::string_view turn_id) {
  auto thread = read_thread_row(connection, thread_id);
  if (!thread.ok() || !*thread) return thread;
  // The ids are read the newest first, and only back to the chosen one: past the turn `turn_id` when the thread
  // holds it, else from the end.
  bool reached = true;
  if (!turn_id.empty()) {
    auto held = thread_holds_turn(connection, thread_id, turn_id);
    if (!held.ok()) return Err(held);
    reached = !*held;
  }
  auto ids_statement = connection.prepare_kept(kTurnIdsNewestFirstQuery);
  if (!ids_statement.ok()) return Err(ids_statement);
  if (auto st = ids_statement->bind(1, thread_id); !st.ok()) return Err(st);
  std::optional<std::string> chosen;
  while (!chosen) {
    auto has_row = ids_statement->step();
    if (!has_row.ok()) return Err(has_row);
    if (!*has_row) break;
    auto id = read_text(*ids_statement, 0);
    if (!id.ok()) return Err(id);
    if (!reached) {
      reached = *id == turn_id;
    } else if (!id->empty()) {
      chosen = std::move(id).value();
    }
  }
  ids_statement->reset();
  Json turns = Json::array();
  if (chosen) {
    TurnLoader loader(connection);
    auto read = loader.for_each(
        thread_id,
        [&](Json turn) -> Status {
          turns.push_back(std::move(turn));
          return {};
        },
        *chosen);
    if (!read.ok()) return Err(read);
  }
  (**thread)[kTurnsKey] = std::move(turns);
  return thread;
}

Result<Json> load_thread_turns(sqlite::Connection& connection, std::string_view thread_id) {
  TurnLoader loader(connection);
  Json turns = Json::array();
  auto read = loader.for_each(thread_id, [&](Json turn) -> Status {
    turns.push_back(std::move(turn));
    return {};
  });
  if (!read.ok()) return Err(read);
  return turns;
}

namespace {

// False when the thread is not there; else its turns walked by `walk` through a loader of `fields`.
Result<bool> walk_thread_turns(sqlite::Connection& connection, std::string_view thread_id, StoredEventFields fields,
                               const std::function<Status(TurnLoader&)>& walk) {
  auto thread = read_thread_row(connection, thread_id);
  if (!thread.ok()) return Err(thread);
  if (!*thread) return false;
  TurnLoader loader(connection, fields);
  if (auto read = walk(loader); !read.ok()) return Err(read);
  return true;
}

}  // namespace

Result<bool> for_each_thread_turn(sqlite::Connection& connection, std::string_view thread_id,
                                  const std::function<Status(Json)>& take, StoredEventFields fields) {
  return walk_thread_turns(connection, thread_id, fields,
                           [&](TurnLoader& loader) { return loader.for_each(thread_id, take); });
}

Result<bool> for_each_thread_turn_newest_first(sqlite::Connection& connection, std::string_view thread_id,
                                               const std::function<Result<NextTurnRead>(Json)>& take,
                                               StoredEventFields fields) {
  return walk_thread_turns(connection, thread_id, fields,
                           [&](TurnLoader& loader) { return loader.for_each_newest_first(thread_id, take); });
}

Result<bool> thread_holds_turn(sqlite::Connection& connection, std::string_view thread_id, std::string_view turn_id) {
  auto statement = connection.prepare_kept(kHoldsTurnQuery);
  if (!statement.ok()) return Err(statement);
  if (auto st = statement->bind(1, turn_id); !st.ok()) return Err(st);
  if (auto st = statement->bind(2, thread_id); !st.ok()) return Err(st);
  auto has_row = statement->step();
  if (!has_row.ok()) return Err(has_row);
  return *has_row;
}

Result<std::string> load_thread_text(sqlite::Connection& connection, std::string_view thread_id) {
  auto thread = read_thread_row(connection, thread_id);
  if (!thread.ok()) return Err(thread);
  if (!*thread) return std::string("null");

  JsonWriter writer(TextForm::kCompact);
  auto write_turns = [&]() -> Status {
    writer.key(kTurnsKey);
    writer.begin_array();
    TurnLoader loader(connection);
    auto read = loader.for_each(thread_id, [&](Json turn) -> Status {
      writer.json(turn);
      return {};
    });
    writer.end_array();
    return read;
  };
  // The members in the order the thread object keeps its keys, `turns` among them.
  const Json& row = **thread;
  bool turns_written = false;
  writer.begin_object();
  for (auto member = row.begin(); member != row.end(); ++member) {
    if (!turns_written && !(member.key() < kTurnsKey)) {
      if (auto st = write_turns(); !st.ok()) return Err(st);
      turns_written = true;
    }
    writer.key(member.key());
    writer.json(member.value());
  }
  if (!turns_written) {
    if (auto st = write_turns(); !st.ok()) return Err(st);
  }
  writer.end_object();
  return std::move(writer).finish();
}

Result<std::optional<Json>> load_stored_thread(HistoryStore& store,
                                               std::string_view thread_id) {
  auto db = store.reader();
  if (!db.ok()) return Err(db.error(), db.error_kind());
  return load_thread_with_turns(*db, thread_id);
}

}  // namespace quorvex::brain
