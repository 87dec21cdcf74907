#pragma once
// The arguments the model gives the read-files tool: `paths`, the files to read together; `path`, the
// name models also give them (and the one the turn seats a file by, parse_read_paths), read the same way
// and read only when `paths` names none. Its description yields the schema the model is offered, which
// shows `paths` alone.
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
  std::vector<std::string> path;   // the same, given under `path`
  bool operator==(const ReadFilesInput&) const = default;
};
// The paths the call reads: its `paths`, else its `path`.
const std::vector<std::string>& paths_to_read(const ReadFilesInput& input);
const records::RecordDescription<ReadFilesInput>& describe(records::Tag<ReadFilesInput>);

}  // namespace quorvex::tools
