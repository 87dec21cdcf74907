#pragma once
// What the store keeps of a read's outcome beyond its blocks: how each path it named fared
// (`inspections`: path, status and, for a miss, its reason; the rest of an inspection, its blocks and
// texts, is the model's and is not kept) and whether it found no file at all (`noProgress`, with its
// `missCount`). The inspections are rows of `raw_event_observation_inspections`, the two scalars one
// row of `raw_event_observation_reads`.
//
// Both tables are created at every open when missing, as the edit outcome's are (observation_edit_rows.h):
// a file written before them reads as before, and a build that does not know them leaves their rows alone.

#include <string>
#include <string_view>

namespace quorvex::brain {

// Positional parameters: storage id, ordinal, path, status, reason; storage id, no progress (0 or 1),
// miss count.
std::string_view inspection_insert_sql();
std::string_view read_outcome_insert_sql();

// For the raw event whose storage id `storage_id` (an SQL expression) names: the inspections as a JSON
// array ('[]' without any; a member whose column is NULL left out), and the read's scalars as a JSON
// object (NULL without a row; a NULL column left out, `noProgress` a boolean).
std::string inspections_json_sql(std::string_view storage_id);
std::string read_outcome_json_sql(std::string_view storage_id);

}  // namespace quorvex::brain
