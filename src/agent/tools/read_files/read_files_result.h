#pragma once
// What a read-files call answers on its tool result; its description writes the result's members
// ({"inspectPaths": [...]}).

#include <memory>
#include <string>
#include <vector>

#include "agent/core/tool_answer.h"
#include "agent/core/tool_result.h"
#include "records/description.h"
#include "support/json.h"

namespace quorvex::tools {

// A read's result keeps it as its answer; the seats the round gives the paths are the result's own.
struct ReadFilesResult {
  std::vector<std::string> paths;  // the paths read: those the arguments name, else those the read found
  bool operator==(const ReadFilesResult&) const = default;
};
const records::RecordDescription<ReadFilesResult>& describe(records::Tag<ReadFilesResult>);

// The record a read's members read back into: the trimmed texts of "inspectPaths" (blank ones and
// non-texts left out; none when it is no list).
ReadFilesResult read_read_files_result(const Json& members);

// The typed answer of a read's result read in from JSON (the family's read_in_answer): its record and the
// views every reader below the tools takes, read of its members.
std::shared_ptr<const ToolAnswer> read_in_read_files_answer(const ToolResult& result);

}  // namespace quorvex::tools
