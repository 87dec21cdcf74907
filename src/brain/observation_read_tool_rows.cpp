#include "brain/observation_read_tool_rows.h"

namespace quorvex::brain {

std::string_view inspection_insert_sql() {
  return "INSERT OR REPLACE INTO raw_event_observation_inspections (storage_id, ordinal, path, status, reason) "
         "VALUES (?, ?, ?, ?, ?)";
}

std::string_view read_outcome_insert_sql() {
  return "INSERT OR REPLACE INTO raw_event_observation_reads (storage_id, no_progress, miss_count) VALUES (?, ?, ?)";
}

std::string inspections_json_sql(std::string_view storage_id) {
  // json_patch onto '{}' drops the members whose value is NULL.
  return "(SELECT json_group_array(json_patch('{}', json_object('path', x.path, 'status', x.status, 'reason', "
         "x.reason))) FROM (SELECT path, status, reason FROM raw_event_observation_inspections WHERE storage_id = " +
         std::string(storage_id) + " ORDER BY ordinal) AS x)";
}

std::string read_outcome_json_sql(std::string_view storage_id) {
  return "(SELECT json_patch('{}', json_object('noProgress', CASE r.no_progress WHEN 1 THEN json('true') "
         "WHEN 0 THEN json('false') END, 'missCount', r.miss_count)) FROM raw_event_observation_reads AS r "
         "WHERE r.storage_id = " +
         std::string(storage_id) + ")";
}

}  // namespace quorvex::brain
