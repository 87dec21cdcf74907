#include "brain/thread_create.h"

#include <string>
#include <vector>

#include "brain/brain_open.h"
#include "brain/history_store.h"
#include "brain/model_call_traces.h"
#include "brain/store_helpers.h"
#include "brain/thread_load.h"
#include "brain/thread_writer.h"
#include "support/text.h"
#include "support/time.h"
#include "support/uuid.h"

namespace quorvex::brain {
namespace {

// "<prefix>" followed by the 32 hexadecimal digits of a fresh random UUID.
std::string new_id(std::string_view prefix) {
  std::string id(prefix);
  for (char c : new_uuid_v4()) {
    if (c != '-') id.push_back(c);
  }
  return id;
}

bool is_placeholder_title_text(const std::string& title) {
  return title.empty() || title == "New Chat" || title == "New Thread" || title == "Side chat";
}

Json fresh_thread(const std::string& id, const std::string& now, const std::optional<std::string>& title) {
  return {{"createdAt", now},        {"id", id},
          {"ledger", Json::array()}, {"model", nullptr},
          {"status", "active"},      {"summary", ""},
          {"tags", Json::array()},   {"title", title.value_or("Side chat")},
          {"turns", Json::array()},  {"updatedAt", now}};
}

// A source turn whose stored traces its copy takes, row for row, once the copy is written.
struct TraceCopy {
  std::string from_turn_id;
  std::string to_turn_id;
};

// A copy of the source under the new id, with new turn ids; a turn copy without traces of
// its own is listed in `copies` to carry the traces stored for its source turn. Its stored
// metadata, spread over the top level as the load gives it, travels with the copy and is
// written from there.
Json fork_of(const Json& source, const std::string& id, const std::string& now,
             const std::optional<std::string>& title, std::vector<TraceCopy>& copies) {
  Json fork = source;
  fork["id"] = id;
  fork["createdAt"] = now;
  fork["updatedAt"] = now;
  if (title) {
    fork["title"] = *title;
  } else {
    auto source_title = string_field(source, "title");
    fork["title"] = !source_title || is_placeholder_title_text(*source_title) ? std::string("Side chat")
                                                                         : *source_title + " (fork)";
  }
  auto turns = fork.find("turns");
  if (turns == fork.end() || !turns->is_array()) return fork;
  for (auto& turn : *turns) {
    if (!turn.is_object()) continue;
    auto source_turn_id = string_field(turn, "id");
    std::string turn_id = new_id("turn-");
    turn["id"] = turn_id;
    if (!turn.contains("modelCallTraces") && source_turn_id) {
      copies.push_back(TraceCopy{std::move(*source_turn_id), std::move(turn_id)});
    }
  }
  return fork;
}

Status store_new_thread(HistoryStore& store, const std::optional<Json>& source,
                        const std::string& id, const std::string& now,
                        const std::optional<std::string>& title) {
  auto connection = store.writer();
  if (!connection.ok()) return Err(connection.error(), connection.error_kind());
  sqlite::Transaction transaction(*connection, sqlite::TransactionMode::kImmediate);
  if (!transaction.begun().ok()) return transaction.begun();
  Json thread;
  std::vector<TraceCopy> copies;
  if (!source) {
    thread = fresh_thread(id, now, title);
  } else if (source->is_object()) {
    thread = fork_of(*source, id, now, title, copies);
  } else {
    thread = *source;  // refused by the writer
  }
  Status written = write_thread_row(*connection, thread);
  for (const TraceCopy& copy : copies) {
    if (!written.ok()) break;
    written = copy_turn_model_call_traces(*connection, copy.from_turn_id, copy.to_turn_id);
  }
  return transaction.commit_or_rollback(std::move(written));
}

}  // namespace

Result<Json> create_thread(HistoryStore& store,
                           const records::stored::CreateThreadArgs& args, const std::optional<Json>& source) {
  const std::string now = brain_time_now();
  const std::string id = new_id("thread-");
  std::optional<std::string> title;
  if (args.title) {
    std::string trimmed_title = trimmed(*args.title);
    if (!trimmed_title.empty()) title = std::move(trimmed_title);
  }

  auto stored = store_new_thread(store, source, id, now, title);
  if (!stored.ok()) return Err(stored);

  auto loaded = load_stored_thread(store, id);
  if (!loaded.ok()) return Err(loaded);
  if (!loaded->has_value()) return Err(std::string(kCreateThreadVanished));
  return std::move(**loaded);
}

}  // namespace quorvex::brain
