#include "agent/tools/workspace_query/workspace_query_result.h"

#include <utility>

namespace quorvex::tools {

Json workspace_query_result_body(const WorkspaceQueryResult& result) {
  Json body = Json::object({{"queries", result.queries}, {"paths", result.paths}});
  if (result.inspect_paths) {
    body.update({{"inspectPaths", *result.inspect_paths}, {"queryFold", true}});
  } else {
    body.update({{"content", result.content}});
  }
  return body;
}

Json batched_query_observation(Json observation, const std::string& first_call_id) {
  if (observation.is_object()) observation.update({{"internalOnly", true}, {"batchedInto", first_call_id}});
  return observation;
}

}  // namespace quorvex::tools
