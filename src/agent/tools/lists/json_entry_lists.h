#pragma once
// Lists of small JSON objects built from a list of texts or records, one object per item, in order: the
// live face of a research tool call, the paths of a mutation in flight, the CURRENT VERSIONS inspect seats.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/json.h"
#include "agent/core/round/file_seat.h"

namespace quorvex::tools {

// {"id": "<prefix>:<n>", "question": q, "query": q, "status": "running"}, n counted from 0.
std::vector<Json> face_query_jobs_json(const std::vector<std::string>& queries, const std::string& prefix);
// {"query": <the value's "question" text, else "">, "status": "running"}.
std::vector<Json> face_question_progress_json(const std::vector<Json>& values);
// {"path": <as given>, "stage": stage}.
std::vector<Json> mutation_flight_paths_json(const std::vector<std::string>& paths, const std::string& stage);
// {"path": <normalised>, "status": "failed", "hasBlocks": false}.
std::vector<Json> failed_inspect_seats_json(const std::vector<std::string>& paths);
// {"path": <normalised>, "status", "hasBlocks", "appendedStart", "appendedEnd", "totalLines", "coveredEnd"
// (integers, null when absent)} and "contentFingerprint" when the first block carries a non-blank one
// (its "contentFingerprint", else "content_fingerprint"; a present member that is no text gives none).
std::vector<Json> inspect_seats_json(const std::vector<wire::InspectSeat>& seats);
// Each text as a JSON string.
std::vector<Json> texts_to_json_strings(const std::vector<std::string>& texts);
// The values of the (already sorted) keyed entries in their order, then the other values in theirs.
std::vector<Json> concat_seat_values(const std::vector<std::pair<std::string, Json>>& sorted,
                                     const std::vector<Json>& rest);

}  // namespace quorvex::tools
