#pragma once
// An event's observation read back from the brain store: the scalar row of
// `raw_event_observations` and the lists kept in its five side tables, keyed
// by the raw event's storage id and ordered by ordinal.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sqlite/sqlite.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::brain {

// One scalar observation column: its name in `raw_event_observations`, its
// name in the feed view, and the key it shows under.
struct ObservationColumn {
  std::string_view column;
  std::string_view view_column;
  std::string_view key;
};

// Text columns (`planned_item_id` appears twice: it shows under two keys),
// integer counts and 0/non-zero flags, in table order.
std::span<const ObservationColumn> observation_text_columns();
std::span<const ObservationColumn> observation_integer_columns();
std::span<const ObservationColumn> observation_flag_columns();

// Each reader returns its list (a JSON array) in ordinal order, or the
// database error text (never a partial list).
Result<Json> read_observation_paths(sqlite::Connection& connection, std::string_view storage_id,
                                    std::string_view relation);
// `old_content` and `new_content` are read, and the element normalised, only
// for the relation "completed_changes".
Result<Json> read_observation_files(sqlite::Connection& connection, std::string_view storage_id,
                                    std::string_view relation);
Result<Json> read_observation_blocks(sqlite::Connection& connection, std::string_view storage_id,
                                     std::string_view relation);
// Relation "expanded_entries".
Result<Json> read_observation_entries(sqlite::Connection& connection, std::string_view storage_id);
Result<Json> read_observation_sources(sqlite::Connection& connection, std::string_view storage_id);

// Sets the key only when the array has at least one element.
void insert_nonempty_array(Json& object, std::string_view key, Json array);

// Reads whole observations for many events on one connection, preparing each
// statement once (the thread load reads one per event).
class ObservationReader {
 public:
  explicit ObservationReader(sqlite::Connection& connection);
  ~ObservationReader();
  ObservationReader(const ObservationReader&) = delete;
  ObservationReader& operator=(const ObservationReader&) = delete;

  // The observation object; nothing when it has no key at all; the first
  // read error's text otherwise.
  Result<std::optional<Json>> read(std::string_view storage_id);

 private:
  struct Statements;
  sqlite::Connection& connection_;
  std::unique_ptr<Statements> statements_;
};

// The whole observation object of one event as the thread load builds it;
// nothing when it has no key; the first read error's text otherwise (the
// load itself turns such an error into a null observation).
Result<std::optional<Json>> read_event_observation(sqlite::Connection& connection,
                                                   std::string_view storage_id);

}  // namespace quorvex::brain
