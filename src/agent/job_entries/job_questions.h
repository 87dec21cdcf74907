#pragma once
// The questions of the job entries a face's observation holds (tool_job_entries.h), read back to tell
// two faces of one call apart.

#include <string>
#include <vector>

#include "records/description.h"

namespace quorvex::tools {

// Each object of "jobs" gives its `question`, or its `query` when it has no `question` key, as written
// (untrimmed, blank kept); a key that holds no text gives nothing, and so do elements that are no
// object and a "jobs" that is no list. Read with records::read_loose_record: the read never fails.
struct JobQuestions {
  std::vector<std::string> questions;
  bool operator==(const JobQuestions&) const = default;
};
const records::RecordDescription<JobQuestions>& describe(records::Tag<JobQuestions>);

}  // namespace quorvex::tools
