#include "agent/tools/workspace_query/workspace_query_observation.h"

namespace quorvex::tools {

const records::RecordDescription<WorkspaceQueryObservation>& describe(records::Tag<WorkspaceQueryObservation>) {
  using R = WorkspaceQueryObservation;
  static const auto description = records::RecordDescription<R>("WorkspaceQueryObservation")
                                      .required("kind", &R::kind)
                                      .required("source", &R::source)
                                      .required("summary", &R::summary)
                                      .required("paths", &R::paths)
                                      .required("peripheryCount", &R::periphery_count)
                                      .required("matchCount", &R::match_count)
                                      .required("matchUnitCount", &R::match_unit_count)
                                      .required("searchedFileCount", &R::searched_file_count)
                                      .required("noProgress", &R::no_progress)
                                      .optional("policyProblem", &R::policy_problem)
                                      .omit_when_absent()
                                      .required("singleMatchInspected", &R::single_match_inspected)
                                      .omit_when_empty()
                                      .required("contentsIncluded", &R::contents_included)
                                      .omit_when_empty()
                                      .optional("blocks", &R::blocks)
                                      .omit_when_absent()
                                      .optional("contextBlocks", &R::context_blocks)
                                      .omit_when_absent()
                                      .optional("inspections", &R::inspections)
                                      .omit_when_absent();
  return description;
}

}  // namespace quorvex::tools
