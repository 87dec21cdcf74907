#pragma once
// The address a wake's feed item carries to its job's window (`vantor://roduzazed-feed`): the host backend
// puts the job and the wake's coding thread on the item, and the job's window routing the label of the
// window it goes to.

#include <string>

#include "records/description.h"

namespace quorvex::orchestrator::host {

struct JobFeedAddress {
  std::string job_id;
  std::string thread_id;
  std::string window_label;
};
const records::RecordDescription<JobFeedAddress>& describe(records::Tag<JobFeedAddress>);

}  // namespace quorvex::orchestrator::host
