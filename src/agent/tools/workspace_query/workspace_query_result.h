#pragma once
// What a workspace query call answers on its tool result, written by the records engine. A lookup
// that found a single file and inspected it answers as an inspection (the paths read and the fold
// mark); any other answers with the lookup's text.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agent/core/tool_call.h"
#include "agent/core/tool_result.h"
#include "records/description.h"

namespace quorvex::tools {

// {"queries", "paths"} then {"inspectPaths", "queryFold": true} for an inspection, else {"content"}.
struct WorkspaceQueryResult {
  std::vector<std::string> queries;                       // the call's named queries, else the run's first
  std::vector<std::string> paths;                         // the paths the lookup listed
  std::optional<std::vector<std::string>> inspect_paths;  // set when the lookup inspected its one match
  std::optional<bool> query_fold;                         // true beside the inspected paths
  std::optional<std::string> content;                     // the lookup's text, when it inspected nothing
  bool operator==(const WorkspaceQueryResult&) const = default;
};
const records::RecordDescription<WorkspaceQueryResult>& describe(records::Tag<WorkspaceQueryResult>);

// The marks a later call of a batched run adds to the lookup's observation: `internalOnly` and
// `batchedInto` the first call's id.
struct BatchedQueryMarks {
  bool internal_only = true;
  std::string batched_into;
};
const records::RecordDescription<BatchedQueryMarks>& describe(records::Tag<BatchedQueryMarks>);

// The record a query's members read back into: its queries as a call ran them (query_list of the trimmed
// texts of "queries" and of "query"), the trimmed non-blank texts of "paths", the texts of "inspectPaths"
// when a list, "queryFold" when a flag and "content" when a text.
WorkspaceQueryResult read_workspace_query_result(const Json& members);

// The typed answer of a query's result read in from JSON (the family's read_in_answer): its record and the
// views every reader below the tools takes, read of its members.
std::shared_ptr<const ToolAnswer> read_in_workspace_query_answer(const ToolResult& result);

// The result answering `call` with `answer`: its members, and the answer kept with the paths it asks the
// round to seat (those it inspected) and its outcome (its text).
ToolResult workspace_query_tool_result(const ToolCall& call, std::string wire_kind, WorkspaceQueryResult answer);

}  // namespace quorvex::tools
