#pragma once
// Writing a raw event's `observation` object as columns: one row of
// `raw_event_observations` for its scalar fields and rows of the five side tables
// for its lists. Values of the wrong type never fail a write; they become NULL or
// give no row. Database errors come back as SQLite's message text.

#include <memory>
#include <string_view>

#include "sqlite/sqlite.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::brain {

// Writes the observation of one raw event; nothing when `observation` is absent or
// not an object.
Status upsert_raw_event_observation(sqlite::Connection& connection, std::string_view storage_id,
                                    const Json* observation);

// One list each; a list value that is not an array writes nothing and succeeds.
Status write_observation_file_changes(sqlite::Connection& connection, std::string_view storage_id,
                                      std::string_view relation, const Json* list);
Status write_observation_paths(sqlite::Connection& connection, std::string_view storage_id,
                               std::string_view relation, const Json* list);
Status write_observation_blocks(sqlite::Connection& connection, std::string_view storage_id,
                                std::string_view relation, const Json* list);
Status write_observation_entries(sqlite::Connection& connection, std::string_view storage_id,
                                 const Json* list);
Status write_observation_sources(sqlite::Connection& connection, std::string_view storage_id,
                                 const Json* list);
// An edit call's flight face (`mutationFlight`) and the changes it could not make (`apply_failures`),
// kept as observation_edit_rows.h describes; a value that is not an object (an array) writes nothing.
Status write_observation_flight(sqlite::Connection& connection, std::string_view storage_id, const Json* flight);
Status write_observation_failures(sqlite::Connection& connection, std::string_view storage_id,
                                  const Json* list);
// A read's inspections (path, status, reason of each) and its `noProgress` and `missCount`, kept as
// observation_read_tool_rows.h describes.
Status write_observation_inspections(sqlite::Connection& connection, std::string_view storage_id,
                                     const Json& observation);

// The same writes for many events in a row: each statement is prepared on first
// use and then re-bound for every later row. Lives no longer than the connection.
class ObservationWriter {
 public:
  explicit ObservationWriter(sqlite::Connection& connection);
  ~ObservationWriter();
  ObservationWriter(const ObservationWriter&) = delete;
  ObservationWriter& operator=(const ObservationWriter&) = delete;

  Status upsert(std::string_view storage_id, const Json* observation);
  Status file_changes(std::string_view storage_id, std::string_view relation, const Json* list);
  Status paths(std::string_view storage_id, std::string_view relation, const Json* list);
  Status blocks(std::string_view storage_id, std::string_view relation, const Json* list);
  Status entries(std::string_view storage_id, const Json* list);
  Status sources(std::string_view storage_id, const Json* list);
  Status flight(std::string_view storage_id, const Json* flight);
  Status failures(std::string_view storage_id, const Json* list);
  Status inspections(std::string_view storage_id, const Json& observation);
  // A browser step's action, page and capture, kept as observation_browser_rows.h describes.
  Status browser_step(std::string_view storage_id, const Json& observation);

 private:
  struct Statements;
  sqlite::Connection& connection_;
  std::unique_ptr<Statements> statements_;
};

}  // namespace quorvex::brain
