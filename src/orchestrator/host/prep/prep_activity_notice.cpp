#include "orchestrator/host/prep/prep_activity_notice.h"

namespace quorvex::orchestrator::host {

const records::RecordDescription<PrepActivityNotice>& describe(records::Tag<PrepActivityNotice>) {
  using R = PrepActivityNotice;
  static const auto description = records::RecordDescription<R>("PrepActivityNotice")
                                      .required("jobId", &R::job_id)
                                      .required("threadId", &R::thread_id)
                                      .required("kind", &R::kind)
                                      .required("phase", &R::phase)
                                      .optional("framework", &R::framework)
                                      .omit_when_absent()
                                      .optional("pathsToRead", &R::paths_to_read)
                                      .omit_when_absent()
                                      .optional("searchRepoForStrings", &R::search_repo_for_strings)
                                      .omit_when_absent();
  return description;
}

}  // namespace quorvex::orchestrator::host
