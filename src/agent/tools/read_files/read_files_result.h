#pragma once
// What a read-files call answers on its tool result, and its one writer to the result's members.

#include <string>
#include <vector>

#include "support/json.h"

namespace quorvex::tools {

struct ReadFilesResult {
  std::vector<std::string> paths;  // the paths read: those the arguments name, else those the read found
};

// {"inspectPaths": [...]}.
Json read_files_result_body(const ReadFilesResult& result);

}  // namespace quorvex::tools
