#include "orchestrator/host/job_feed_address.h"

#include "records/record_json.h"

namespace quorvex::orchestrator::host {

const records::RecordDescription<JobFeedAddress>& describe(records::Tag<JobFeedAddress>) {
  using R = JobFeedAddress;
  static const auto description = records::RecordDescription<R>("JobFeedAddress")
                                      .required("jobId", &R::job_id)
                                      .required("threadId", &R::thread_id)
                                      .required("windowLabel", &R::window_label);
  return description;
}

}  // namespace quorvex::orchestrator::host
