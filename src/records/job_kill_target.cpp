#include "records/job_kill_target.h"

#include "records/codec.h"

namespace quorvex::records {

const RecordDescription<JobKillTarget>& describe(Tag<JobKillTarget>) {
  using R = JobKillTarget;
  static const auto description = RecordDescription<R>("JobKillTarget")
                                      .required("jobId", &R::job_id)
                                      .optional("threadId", &R::thread_id)
                                      .required("runOwner", &R::run_owner)
                                      .required("reason", &R::reason)
                                      .offered_enum({kJobKillCancel, kJobKillPause});
  return description;
}

}  // namespace quorvex::records
