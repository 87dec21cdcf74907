#pragma once
// The notices the host backend sends a job's window on the host-turn notify event:
//   "begin_prep"  BeginPrepNotice  {jobId, threadId, salienceQuery, hostOwnsWorkspaceMap}: the window's map
//                                  of the workspace serves the job's preparation;
//   "release"     ReleaseNotice    {jobId, completion}: the job ended so (a pause included).

#include <string>

#include "orchestrator/host/host_backend.h"
#include "records/description.h"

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

}  // namespace quorvex::orchestrator::host
