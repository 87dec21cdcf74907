#include "brain/observation_edit_rows.h"

namespace quorvex::brain {

std::string_view flight_insert_sql() {
  return "INSERT OR REPLACE INTO raw_event_observation_flights "
         "(storage_id, flight_id, status, target_count, change_count, completed_count, file_count, streamed_bytes, "
         "create_count, edit_count, verb, partial_completed, partial_target_count) "
         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
}

std::string_view failure_insert_sql() {
  return "INSERT OR REPLACE INTO raw_event_observation_failures (storage_id, ordinal, path, code, message) "
         "VALUES (?, ?, ?, ?, ?)";
}

namespace {

// A list of the flight's paths under `relation`, as JSON (json() keeps it JSON through the subquery).
std::string flight_paths_sql(std::string_view relation) {
  return "json((SELECT json_group_array(p.path) FROM (SELECT path FROM raw_event_observation_paths "
         "WHERE storage_id = fl.storage_id AND relation = '" +
         std::string(relation) + "' ORDER BY ordinal) AS p))";
}

}  // namespace

std::string flight_json_sql(std::string_view storage_id) {
  // json_patch onto '{}' drops the members whose value is NULL, at every depth of objects.
  return "(SELECT json_patch('{}', json_object("
         "'mutationFlightId', fl.flight_id, 'status', fl.status, 'targetCount', fl.target_count, "
         "'changeCount', fl.change_count, 'completedCount', fl.completed_count, 'fileCount', fl.file_count, "
         "'files', json((SELECT json_group_array(json_object('path', f.path, 'stage', COALESCE(f.status, ''))) "
         "FROM (SELECT path, status FROM raw_event_observation_files WHERE storage_id = fl.storage_id AND relation = '" +
         std::string(kFlightFilesRelation) +
         "' ORDER BY ordinal) AS f)), "
         "'nominatedPaths', " +
         flight_paths_sql(kFlightNominatedPathsRelation) +
         ", 'streamedBytes', fl.streamed_bytes, 'createCount', fl.create_count, 'editCount', fl.edit_count, "
         "'verb', fl.verb, "
         "'partial', CASE WHEN fl.partial_completed IS NOT NULL AND fl.partial_target_count IS NOT NULL "
         "THEN json_object('completed', fl.partial_completed, 'targetCount', fl.partial_target_count) END, "
         "'failedPaths', CASE WHEN EXISTS (SELECT 1 FROM raw_event_observation_paths WHERE storage_id = fl.storage_id "
         "AND relation = '" +
         std::string(kFlightFailedPathsRelation) + "') THEN " + flight_paths_sql(kFlightFailedPathsRelation) +
         " END)) FROM raw_event_observation_flights AS fl WHERE fl.storage_id = " + std::string(storage_id) + ")";
}

std::string apply_failures_json_sql(std::string_view storage_id) {
  return "(SELECT json_group_array(json_object('path', x.path, 'code', x.code, 'message', x.message)) "
         "FROM (SELECT path, code, message FROM raw_event_observation_failures WHERE storage_id = " +
         std::string(storage_id) + " ORDER BY ordinal) AS x)";
}

}  // namespace quorvex::brain
