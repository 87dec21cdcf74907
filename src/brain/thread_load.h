#pragma once
// A stored thread read back as one JSON object: the thread row's fields and,
// under `turns`, every turn in order with its stored metadata spread over the
// top level, its raw events as feed items and each event's observation.
// Loading only reads, on the caller's connection, outside any transaction.
// The turns that only hold a Roduzazed job's session card (metadata
// `roduzazedSessionCard` true) are no turns of the conversation: they are left
// out here and from the thread list's turn counts, and shown by the feed alone.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brain/history_store.h"
#include "records/description.h"
#include "sqlite/sqlite.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::brain {

// A thread as the loads below give it to the window, described for the page's types: the row's fields
// (read_thread_row) and its turns, each a turn object of its own shape.
struct StoredThreadView {
  std::string id;
  std::string title;
  std::string summary;
  std::optional<Json> tags;  // a list ([] when the row has none)
  std::string status;
  std::optional<std::string> model;  // written as null when the row has none
  std::optional<Json> active_plan;
  std::optional<Json> ledger;  // a list ([] when the row has none)
  std::optional<Json> metadata;
  std::optional<std::string> created_at;
  std::optional<std::string> updated_at;
  std::vector<Json> turns;
};
const records::RecordDescription<StoredThreadView>& describe(records::Tag<StoredThreadView>);

// The thread object without `turns`; nothing when no row has that id. The id
// is used unchanged.
Result<std::optional<Json>> read_thread_row(sqlite::Connection& connection, std::string_view thread_id);
inline Result<std::optional<Json>> load_thread_row(sqlite::Connection& connection,
                                                   std::string_view thread_id) {
  return read_thread_row(connection, thread_id);
}

// The thread object with its `turns`; nothing when no row has that id.
Result<std::optional<Json>> load_thread_with_turns(sqlite::Connection& connection, std::string_view thread_id);

// The same with only the stored turn that comes before the turn `turn_id` under `turns`: the last turn with a
// non-empty id before it (before the end when no turn has that id or it is blank), or none. The other turns'
// ids are all it reads of them.
Result<std::optional<Json>> load_thread_with_turn_before(sqlite::Connection& connection,
                                                         std::string_view thread_id, std::string_view turn_id);

// The turn objects of the thread by ascending turn index (a JSON array).
Result<Json> load_thread_turns(sqlite::Connection& connection, std::string_view thread_id);

// What the events of a turn read one at a time carry.
enum class StoredEventFields {
  kAll,  // as load_thread_turns gives them
  // The same without what the calls carried: every call's arguments {}, a result "" (so a tool event's
  // result is one only when it has one, as in kAll), no images (null); a question card's call
  // (user_ask_question) keeps its arguments and result. Enough for the thread's messages, replies, edits
  // and the user's answers, without reading the tools' traffic.
  kWithoutCallPayloads,
};

// Calls `take` with each turn object of the thread in order, each as load_thread_turns gives it (its events
// with `fields`), holding one at a time; false, with no call, when no thread row has that id. The first error
// ends the call.
Result<bool> for_each_thread_turn(sqlite::Connection& connection, std::string_view thread_id,
                                  const std::function<Status(Json)>& take,
                                  StoredEventFields fields = StoredEventFields::kAll);

// What a reader of the turns the newest first wants after each turn it is given.
enum class NextTurnRead {
  kStop,  // no older turn
  kWhole,  // the next older turn, its events as the walk's fields read them
  // The next older turn with only the events a reader of its messages needs: its messages, every event with a
  // role and its question cards (user_ask_question), read as kWithoutCallPayloads reads them, each with a null
  // observation (what its tools saw, the edits' changes among them), without a look at the observations' tables.
  // Its messages, replies and the user's answers are those of kWhole.
  kMessagesAndAnswers,
};

// The same turn objects the newest first, for as long as `take` does not answer kStop: a reader that needs
// only the latest turns stops there and reads none of the older ones, and one that needs only the older
// turns' messages reads those alone.
Result<bool> for_each_thread_turn_newest_first(sqlite::Connection& connection, std::string_view thread_id,
                                               const std::function<Result<NextTurnRead>(Json)>& take,
                                               StoredEventFields fields = StoredEventFields::kAll);

// Whether the thread's turns (as for_each_thread_turn gives them) hold one with exactly that id; one lookup.
Result<bool> thread_holds_turn(sqlite::Connection& connection, std::string_view thread_id, std::string_view turn_id);

// The compact JSON text of load_thread_with_turns's answer ("null" when no row
// has that id), byte for byte what to_json_text writes for it, written turn by
// turn: only the text and one turn are held at a time.
Result<std::string> load_thread_text(sqlite::Connection& connection, std::string_view thread_id);

// Opens the store for this one load.
Result<std::optional<Json>> load_stored_thread(HistoryStore& store,
                                               std::string_view thread_id);

}  // namespace quorvex::brain
