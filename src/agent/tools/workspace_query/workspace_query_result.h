#pragma once
// What a workspace query call answers on its tool result, and its one writer to the result's
// members. A lookup that found a single file and inspected it answers as an inspection (the paths
// read and the fold mark); any other answers with the lookup's text.

#include <optional>
#include <string>
#include <vector>

#include "support/json.h"

namespace quorvex::tools {

struct WorkspaceQueryResult {
  std::vector<std::string> queries;                       // the call's named queries, else the run's first
  Json paths = Json::array();                             // the paths the lookup listed
  std::optional<std::vector<std::string>> inspect_paths;  // set when the lookup inspected its one match
  std::string content;                                    // the lookup's text, when it inspected nothing
};

// {"queries", "paths"} then {"inspectPaths", "queryFold": true} for an inspection, else {"content"}.
Json workspace_query_result_body(const WorkspaceQueryResult& result);

// The receipt observation of a later call of a batched run: the lookup's observation marked
// `internalOnly` and `batchedInto` the first call's id (an observation that is no object as it is).
Json batched_query_observation(Json observation, const std::string& first_call_id);

}  // namespace quorvex::tools
