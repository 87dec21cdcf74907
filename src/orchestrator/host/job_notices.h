#pragma once
// The notices the host backend sends a job's window on the host-turn notify event:
//   "begin_prep"  BeginPrepNotice  {jobId, threadId, salienceQuery, hostOwnsWorkspaceMap}: the window's map
//                                  of the workspace serves the job's preparation;
//   "release"     ReleaseNotice    {jobId, completion}: the job ended so (a pause included);
//   "roduzazed_seated" SeatedNotice {jobId, threadId, threadIdB, rootPath, resume, runOwner, workspaceFileTree,
//                                  workspaceHasSourceFiles}: the job's two coding chats are bound to its folder.

#include <string>

#include "orchestrator/host/host_backend.h"
#include "records/description.h"
#include "records/word.h"

namespace quorvex::orchestrator::host {

struct BeginPrepNotice {
  std::string job_id;
  std::string thread_id;
  std::string salience_query;
  bool host_owns_workspace_map = true;
};
const records::RecordDescription<BeginPrepNotice>& describe(records::Tag<BeginPrepNotice>);

struct ReleaseNotice {
  std::string job_id;
  JobCompletion completion;
};
const records::RecordDescription<ReleaseNotice>& describe(records::Tag<ReleaseNotice>);

struct SeatedNotice {
  std::string job_id;
  std::string thread_id;
  std::string thread_id_b;
  std::string root_path;
  bool resume = false;
  records::Word<"vantor_host"> run_owner;
  std::string workspace_file_tree;
  bool workspace_has_source_files = false;
};
const records::RecordDescription<SeatedNotice>& describe(records::Tag<SeatedNotice>);

}  // namespace quorvex::orchestrator::host
