#pragma once
// The arguments the model gives the read-files tool: `paths`, the files to read together. Its
// description yields the schema the model is offered.
//
// The paths are read loosely, as they always were, and never refused: a list's texts, numbers and
// flags (as their text) trimmed, blank ones and other values dropped; a lone text, number or flag is
// one path, and a text that holds a JSON list stands for that list's items. Anything else, and
// arguments that are not an object, read no path (answered "workspace.read_files received no paths."):
// the arm reads them with read_tool_input_or_empty, and the schema is the engine's (records::json_schema).

#include <string>
#include <vector>

#include "records/description.h"

namespace quorvex::tools {

struct ReadFilesInput {
  std::vector<std::string> paths;  // trimmed, not blank, repeats kept
  bool operator==(const ReadFilesInput&) const = default;
};
const records::RecordDescription<ReadFilesInput>& describe(records::Tag<ReadFilesInput>);

}  // namespace quorvex::tools
