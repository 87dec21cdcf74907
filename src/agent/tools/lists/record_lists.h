#pragma once
// Lists picked out of arrays that the readers of other concerns understand element by element: the
// whole-file chunks among a query answer's blocks and the build errors of a terminal event. Each element is
// kept or skipped by its reader, in order, duplicates kept; a value that is not an array has no elements.

#include <span>
#include <vector>

#include "support/json.h"
#include "agent/tools/terminal/terminal_event.h"
#include "workspace/index_lookups.h"

namespace quorvex::tools {

// The blocks whose lane is exactly "full_file_chunks", each as block_json writes it.
std::vector<Json> collect_full_file_chunk_blocks(std::span<const workspace::WorkspaceBlock> blocks);
// The build error that read_run_app_build_error reads from each element; rejected elements skipped.
std::vector<RunAppBuildError> collect_build_errors(const Json& build_errors);

}  // namespace quorvex::tools
