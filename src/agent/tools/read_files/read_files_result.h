#pragma once
// What a read-files call answers on its tool result; its description writes the result's members
// ({"inspectPaths": [...]}).

#include <string>
#include <vector>

#include "records/description.h"

namespace quorvex::tools {

struct ReadFilesResult {
  std::vector<std::string> paths;  // the paths read: those the arguments name, else those the read found
};
const records::RecordDescription<ReadFilesResult>& describe(records::Tag<ReadFilesResult>);

}  // namespace quorvex::tools
