#include "orchestrator/host/job_notices.h"

namespace quorvex::orchestrator::host {

const records::RecordDescription<BeginPrepNotice>& describe(records::Tag<BeginPrepNotice>) {
  using R = BeginPrepNotice;
  static const auto description = records::RecordDescription<R>("BeginPrepNotice")
                                      .required("jobId", &R::job_id)
                                      .required("threadId", &R::thread_id)
                                      .required("salienceQuery", &R::salience_query)
                                      .required("hostOwnsWorkspaceMap", &R::host_owns_workspace_map);
  return description;
}

const records::RecordDescription<ReleaseNotice>& describe(records::Tag<ReleaseNotice>) {
  using R = ReleaseNotice;
  static const auto description = records::RecordDescription<R>("ReleaseNotice")
                                      .required("jobId", &R::job_id)
                                      .required("completion", &R::completion);
  return description;
}

const records::RecordDescription<SeatedNotice>& describe(records::Tag<SeatedNotice>) {
  using R = SeatedNotice;
  static const auto description = records::RecordDescription<R>("SeatedNotice")
                                      .required("jobId", &R::job_id)
                                      .required("threadId", &R::thread_id)
                                      .required("threadIdB", &R::thread_id_b)
                                      .required("rootPath", &R::root_path)
                                      .required("resume", &R::resume)
                                      .required("runOwner", &R::run_owner)
                                      .required("workspaceFileTree", &R::workspace_file_tree)
                                      .required("workspaceHasSourceFiles", &R::workspace_has_source_files);
  return description;
}

}  // namespace quorvex::orchestrator::host
