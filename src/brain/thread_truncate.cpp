#include "brain/thread_truncate.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "brain/brain_open.h"
#include "brain/history_store.h"
#include "brain/conversation_feed.h"
#include "brain/raw_events.h"
#include "brain/store_helpers.h"
#include "brain/thread_load.h"
#include "brain/thread_writer.h"
#include "records/codec.h"
#include "support/text.h"
#include "support/time.h"

namespace quorvex::brain {
namespace {

Status run_with_text(sqlite::Connection& connection, std::string_view sql, std::string_view first,
                     std::optional<std::string_view> second = std::nullopt) {
  auto statement = connection.prepare(sql);
  if (!statement.ok()) return Err(statement);
  auto st = statement->bind(1, first);
  if (st.ok() && second) st = statement->bind(2, *second);
  if (!st.ok()) return st;
  return statement->run();
}

// The conversation's stored turns, in order, with their places. The session cards a run keeps in
// the chat are turns of their own that no conversation lists: truncating never touches them.
struct StoredTurn {
  std::string id;
  std::int64_t index = 0;
};

Result<std::vector<StoredTurn>> stored_turns(sqlite::Connection& connection, const std::string& thread_id) {
  auto statement = connection.prepare(
      "SELECT id, turn_index FROM turns WHERE thread_id = ? AND CASE WHEN json_valid(metadata_json) THEN "
      "IFNULL(json_extract(metadata_json, '$.roduzazedSessionCard'), 0) ELSE 0 END <> 1 ORDER BY turn_index ASC");
  if (!statement.ok()) return Err(statement);
  auto st = statement->bind(1, thread_id);
  if (!st.ok()) return Err(st);
  std::vector<StoredTurn> turns;
  for (;;) {
    auto row = statement->step();
    if (!row.ok()) return Err(row);
    if (!*row) return turns;
    turns.push_back(StoredTurn{statement->column_text(0), statement->column_int64(1)});
  }
}

// Where the kept turns go: their own places when each was stored and they keep their order (a
// rewind keeps a run's cards between the same turns), else one after another from the first
// turn's place.
std::vector<std::int64_t> kept_places(const std::vector<StoredTurn>& stored, const std::vector<std::string>& kept_ids) {
  std::map<std::string, std::int64_t> place;
  for (const StoredTurn& turn : stored) place.emplace(turn.id, turn.index);
  std::vector<std::int64_t> places;
  bool own = true;
  for (const std::string& id : kept_ids) {
    auto it = place.find(id);
    if (it == place.end() || (!places.empty() && it->second <= places.back())) {
      own = false;
      break;
    }
    places.push_back(it->second);
  }
  if (own) return places;
  const std::int64_t first = stored.empty() ? 0 : stored.front().index;
  places.clear();
  for (std::size_t position = 0; position < kept_ids.size(); ++position)
    places.push_back(first + static_cast<std::int64_t>(position));
  return places;
}

Status truncate_in_transaction(sqlite::Connection& connection, const std::string& thread_id,
                               const std::vector<Json>& kept, const std::vector<std::string>& kept_ids) {
  // Read before anything is deleted: deleting or replacing a turn row takes its traces along.
  std::vector<std::optional<KeptTraceRows>> kept_traces;
  kept_traces.reserve(kept.size());
  for (const auto& turn : kept) {
    auto rows = kept_model_call_traces(connection, turn);
    if (!rows.ok()) return Err(rows);
    kept_traces.push_back(std::move(rows).value());
  }

  auto stored = stored_turns(connection, thread_id);
  if (!stored.ok()) return Err(stored);
  const std::vector<std::int64_t> places = kept_places(*stored, kept_ids);
  const std::set<std::string> keep(kept_ids.begin(), kept_ids.end());
  for (const StoredTurn& turn : *stored) {
    const std::string& id = turn.id;
    if (keep.count(id) != 0) continue;
    auto st = delete_turn_raw_events(connection, id);
    if (st.ok()) st = run_with_text(connection, "DELETE FROM model_call_traces WHERE turn_id = ?", id);
    if (st.ok()) st = run_with_text(connection, "DELETE FROM turns WHERE id = ?", id);
    if (!st.ok()) return st;
  }

  for (std::size_t position = 0; position < kept.size(); ++position) {
    auto st = write_turn(connection, thread_id, kept_ids[position], places[position], kept[position],
                         kept_traces[position]);
    if (!st.ok()) return st;
  }
  return run_with_text(connection, "UPDATE threads SET updated_at = ? WHERE id = ?", brain_time_now(),
                       thread_id);
}

Result<bool> thread_exists(sqlite::Connection& connection, const std::string& thread_id) {
  auto statement = connection.prepare("SELECT COUNT(*) FROM threads WHERE id = ?");
  if (!statement.ok()) return Err(statement);
  auto st = statement->bind(1, thread_id);
  if (!st.ok()) return Err(st);
  auto row = statement->step();
  if (!row.ok()) return Err(row);
  return *row && statement->column_int64(0) > 0;
}

std::optional<std::string> thread_event_text(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

Json copy_or_null(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? Json() : *it;
}

// The message handed back when the thread is rewound to a raw event.
Json rewound_event_message(const Json& event) {
  const std::string type = thread_event_text(event, "type").value_or("message");
  std::string role;
  if (auto own = thread_event_text(event, "role")) {
    role = *own;
  } else {
    role = type == "system" ? "system" : "assistant";
  }
  std::string content = thread_event_text(event, "content").value_or(thread_event_text(event, "name").value_or(""));
  return {{"id", thread_event_text(event, "toolCallId").value_or(thread_event_text(event, "id").value_or(""))},
          {"type", type},
          {"role", role},
          {"content", content},
          {"metadata", copy_or_null(event, "metadata")},
          {"images", copy_or_null(event, "images")}};
}

Json rewound_user_message(const Json& message) {
  Json copy = message;
  if (copy.is_object() && !copy.contains("type")) copy["type"] = "user";
  return copy;
}

bool user_message_has_id(const Json& turn, const std::string& message_id) {
  if (!turn.is_object()) return false;
  auto message = turn.find("userMessage");
  return message != turn.end() && thread_event_text(*message, "id") == message_id;
}

struct Rewind {
  Json kept = Json::array();
  Json message;
};

Result<Rewind> rewind_turns(const Json& turns, const std::string& message_id) {
  Rewind rewind;
  for (const auto& turn : turns) {
    if (user_message_has_id(turn, message_id)) {
      rewind.message = rewound_user_message(turn["userMessage"]);
      return rewind;
    }
    const Json* events = nullptr;
    if (turn.is_object()) {
      auto it = turn.find("rawEvents");
      if (it != turn.end() && it->is_array()) events = &*it;
    }
    for (std::size_t i = 0; events != nullptr && i < events->size(); ++i) {
      if (!event_matches_message_id((*events)[i], message_id)) continue;
      rewind.message = rewound_event_message((*events)[i]);
      if (i > 0) {
        Json cut = turn;
        cut["rawEvents"] = Json(events->begin(), events->begin() + static_cast<std::ptrdiff_t>(i));
        rewind.kept.push_back(std::move(cut));
      }
      return rewind;
    }
    rewind.kept.push_back(turn);
  }
  return Err("truncate_after: message not found: " + message_id);
}

// The ids of the turns to keep, in order; every turn needs one and no id may come twice.
Result<std::vector<std::string>> kept_turn_ids(const std::vector<Json>& turns) {
  std::vector<std::string> ids;
  ids.reserve(turns.size());
  std::set<std::string> seen;
  for (const auto& turn : turns) {
    auto id = thread_event_text(turn, "id");
    if (!id) return Err("truncate_thread: every kept turn requires id");
    if (!seen.insert(*id).second) return Err("truncate_thread: duplicate turn id in kept turns");
    ids.push_back(std::move(*id));
  }
  return ids;
}

// Makes `kept` the thread's turns, in order; the thread must exist.
Status keep_turns(sqlite::Connection& connection, const std::string& thread_id,
                  const std::vector<Json>& kept) {
  auto kept_ids = kept_turn_ids(kept);
  if (!kept_ids.ok()) return Err(kept_ids);
  auto exists = thread_exists(connection, thread_id);
  if (!exists.ok()) return Err(exists);
  if (!*exists) return Err("truncate_thread: thread not found: " + thread_id);
  return truncate_in_transaction(connection, thread_id, kept, *kept_ids);
}

// Runs `work` on one connection in a transaction that holds the write lock from its start, so the
// thread it reads is the thread it rewrites.
template <class Work>
Status in_truncate_transaction(HistoryStore& store, Work work) {
  auto connection = store.writer();
  if (!connection.ok()) return Err(connection.error(), connection.error_kind());
  sqlite::Transaction transaction(*connection, sqlite::TransactionMode::kImmediate);
  if (!transaction.begun().ok()) return transaction.begun();
  return transaction.commit_or_rollback(work(*connection));
}

Result<Json> reload_truncated(HistoryStore& store, const std::string& thread_id) {
  auto loaded = load_stored_thread(store, thread_id);
  if (!loaded.ok()) return Err(loaded);
  if (!loaded->has_value()) return Err("truncate_thread: thread vanished after truncate: " + thread_id);
  return std::move(**loaded);
}

}  // namespace

const records::RecordDescription<TruncatedAfter>& describe(records::Tag<TruncatedAfter>) {
  using R = TruncatedAfter;
  static const auto description = records::RecordDescription<R>("TruncatedAfter")
                                      .required("thread", &R::thread)
                                      .required("feed", &R::feed)
                                      .optional("rewoundMessage", &R::rewound_message)
                                      .required("found", &R::found);
  return description;
}

Result<Json> truncate_thread(HistoryStore& store,
                             const records::stored::TruncateThreadArgs& args) {
  const std::string thread_id = trimmed(args.thread_id);
  if (thread_id.empty()) return Err("truncate_thread requires thread_id");
  if (auto ids = kept_turn_ids(args.turns); !ids.ok()) return Err(ids);
  auto written = in_truncate_transaction(store, [&](sqlite::Connection& connection) {
    return keep_turns(connection, thread_id, args.turns);
  });
  if (!written.ok()) return Err(written);
  return reload_truncated(store, thread_id);
}

Result<Json> truncate_thread_after(HistoryStore& store,
                                   const records::stored::TruncateAfterArgs& args) {
  const std::string thread_id = trimmed(args.thread_id);
  if (thread_id.empty()) return Err("truncate_after requires thread_id");
  const std::string message_id = trimmed(args.message_id);
  if (message_id.empty()) return Err("truncate_after requires message_id");
  const std::string mode = ascii_lower(trim_white_space(args.mode));

  Json rewound_message;
  auto written = in_truncate_transaction(store, [&](sqlite::Connection& connection) -> Status {
    auto loaded = load_thread_with_turns(connection, thread_id);
    if (!loaded.ok()) return Err(loaded);
    if (!loaded->has_value()) return Err("truncate_after: thread not found: " + thread_id);
    const Json& thread = **loaded;
    auto turns_it = thread.find("turns");
    const Json turns = turns_it != thread.end() && turns_it->is_array() ? *turns_it : Json::array();

    Json kept;
    if (mode == "rewind") {
      auto rewind = rewind_turns(turns, message_id);
      if (!rewind.ok()) return Err(rewind);
      kept = std::move(rewind->kept);
      rewound_message = std::move(rewind->message);
    } else if (mode == "delete") {
      auto removed = remove_message_from_turns(turns, message_id);
      if (!removed.ok()) return Err(removed);
      kept = std::move(removed).value();
    } else {
      return Err("truncate_after mode must be rewind or delete, got `" + mode + "`");
    }
    std::vector<Json> kept_turns;
    for (auto& turn : kept) kept_turns.push_back(std::move(turn));
    return keep_turns(connection, thread_id, kept_turns);
  });
  if (!written.ok()) return Err(written);

  auto truncated = reload_truncated(store, thread_id);
  if (!truncated.ok()) return Err(truncated);
  auto feed = load_conversation_feed(store, thread_id);
  if (!feed.ok()) return Err(feed);
  Json feed_items = Json::array();
  for (auto& item : *feed) feed_items.push_back(std::move(item));
  return Json{{"thread", std::move(truncated).value()},
              {"feed", std::move(feed_items)},
              {"rewoundMessage", std::move(rewound_message)},
              {"found", true}};
}

}  // namespace quorvex::brain
