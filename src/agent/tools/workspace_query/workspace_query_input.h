#pragma once
// The arguments the model gives the workspace query: `query`, natural keywords, and at most eight
// extra keywords in `queries`. Its description yields the schema the model is offered.

#include <optional>
#include <string>
#include <vector>

#include "records/description.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::tools {

struct WorkspaceQueryInput {
  std::string query;
  std::optional<std::vector<std::string>> queries;
};
const records::RecordDescription<WorkspaceQueryInput>& describe(records::Tag<WorkspaceQueryInput>);

// Reads the arguments with the record engine's error texts ("missing field `query`").
Result<WorkspaceQueryInput> read_workspace_query_input(const Json& arguments);

// The argument schema the model is offered.
Json workspace_query_schema();

}  // namespace quorvex::tools
