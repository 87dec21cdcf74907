#pragma once
// What the store keeps of an edit call's outcome beyond its completed changes: the flight face its row
// shows (`mutationFlight`: its counts, verb and status, the part of its changes it made, its files with
// their stage, its nominated and failed paths) and the changes it could not make (`apply_failures`:
// path, code, message each). The flight's scalars are one row of `raw_event_observation_flights`, its
// files rows of `raw_event_observation_files` and its path lists rows of `raw_event_observation_paths`
// under the relations below; the failures are rows of `raw_event_observation_failures`.
//
// Both tables are created at every open when missing: a file written before them reads as before (no
// flight, no failures), and a build that does not know them leaves their rows alone (and their rows go
// with their raw event, by the foreign key).

#include <string>
#include <string_view>

namespace quorvex::brain {

inline constexpr std::string_view kFlightFilesRelation = "flight_files";
inline constexpr std::string_view kFlightNominatedPathsRelation = "flight_nominated_paths";
inline constexpr std::string_view kFlightFailedPathsRelation = "flight_failed_paths";

// The statements that write one flight row and one failure row, with positional parameters:
// storage id, flight id, status, target, change, completed, file counts, streamed bytes, create and
// edit counts, verb, the partial's completed and target counts; storage id, ordinal, path, code, message.
std::string_view flight_insert_sql();
std::string_view failure_insert_sql();

// SQL expressions giving, for the raw event whose storage id `storage_id` (an SQL expression) names,
// the flight as JSON text (NULL without a flight row; a member whose column is NULL left out, and
// `partial` and `failedPaths` only when kept) and the failures as a JSON array ('[]' without any).
std::string flight_json_sql(std::string_view storage_id);
std::string apply_failures_json_sql(std::string_view storage_id);

}  // namespace quorvex::brain
