#pragma once
// Lists of small JSON objects built from a list of texts or records, one object per item, in order: the
// live face of a research tool call, the paths of an edit in flight.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/json.h"

namespace quorvex::tools {

// {"id": "<prefix>:<n>", "question": q, "query": q, "status": "running"}, n counted from 0.
std::vector<Json> face_query_jobs_json(const std::vector<std::string>& queries, const std::string& prefix);
// {"query": <the value's "question" text, else "">, "status": "running"}.
std::vector<Json> face_question_progress_json(const std::vector<Json>& values);
// Each text as a JSON string.
std::vector<Json> texts_to_json_strings(const std::vector<std::string>& texts);
// The values of the (already sorted) keyed entries in their order, then the other values in theirs.
std::vector<Json> concat_seat_values(const std::vector<std::pair<std::string, Json>>& sorted,
                                     const std::vector<Json>& rest);

}  // namespace quorvex::tools
