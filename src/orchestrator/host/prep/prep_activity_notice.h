#pragma once
// The "prep_activity" notice a job's preparation sends its window while a step runs: {jobId, threadId,
// kind ("scaffold" or "research"), phase ("running", "done" or "error"), framework (a scaffold's),
// pathsToRead and searchRepoForStrings (a research's, while it runs and once done)}; the members a step
// does not tell are left out.

#include <optional>
#include <string>
#include <vector>

#include "records/description.h"

namespace quorvex::orchestrator::host {

struct PrepActivityNotice {
  std::string job_id;
  std::string thread_id;
  std::string kind;
  std::string phase;
  std::optional<std::string> framework;
  std::optional<std::vector<std::string>> paths_to_read;
  std::optional<std::vector<std::string>> search_repo_for_strings;
};
const records::RecordDescription<PrepActivityNotice>& describe(records::Tag<PrepActivityNotice>);

}  // namespace quorvex::orchestrator::host
