#include "agent/tools/workspace_query/workspace_query_result.h"

#include <utility>

#include "agent/core/result_outcome.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::tools {

const records::RecordDescription<WorkspaceQueryResult>& describe(records::Tag<WorkspaceQueryResult>) {
  using R = WorkspaceQueryResult;
  static const auto description = records::RecordDescription<R>("WorkspaceQueryResult")
                                      .required("queries", &R::queries)
                                      .required("paths", &R::paths)
                                      .optional("inspectPaths", &R::inspect_paths)
                                      .omit_when_absent()
                                      .optional("queryFold", &R::query_fold)
                                      .omit_when_absent()
                                      .optional("content", &R::content)
                                      .omit_when_absent();
  return description;
}

const records::RecordDescription<BatchedQueryMarks>& describe(records::Tag<BatchedQueryMarks>) {
  using R = BatchedQueryMarks;
  static const auto description = records::RecordDescription<R>("BatchedQueryMarks")
                                      .required("internalOnly", &R::internal_only)
                                      .required("batchedInto", &R::batched_into);
  return description;
}

ToolResult workspace_query_tool_result(const ToolCall& call, std::string wire_kind, WorkspaceQueryResult answer) {
  ToolResult result = tool_result_head(call, std::move(wire_kind));
  result.body = records::to_json_value(answer);
  const ResultOutcome outcome{.content = trimmed(answer.content.value_or(std::string()))};
  SeatPaths asked{answer.inspect_paths.value_or(std::vector<std::string>())};
  result.answer = make_tool_answer(std::move(answer), std::move(asked), outcome);
  return result;
}

}  // namespace quorvex::tools
