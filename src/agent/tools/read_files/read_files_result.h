#pragma once
// What a read-files call answers on its tool result; its description writes the result's members
// ({"inspectPaths": [...]}).

#include <string>
#include <vector>

#include "records/description.h"

namespace quorvex::tools {

// A read's result keeps it as its answer; the seats the round gives the paths are the result's own.
struct ReadFilesResult {
  std::vector<std::string> paths;  // the paths read: those the arguments name, else those the read found
  bool operator==(const ReadFilesResult&) const = default;
};
const records::RecordDescription<ReadFilesResult>& describe(records::Tag<ReadFilesResult>);

}  // namespace quorvex::tools
