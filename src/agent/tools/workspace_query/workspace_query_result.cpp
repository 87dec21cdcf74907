#include "agent/tools/workspace_query/workspace_query_result.h"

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

}  // namespace quorvex::tools
