#pragma once
// Lists picked out of what the readers of other concerns understand element by element: the whole-file
// chunks among a query answer's blocks. Each element is kept or skipped, in order, duplicates kept.

#include <span>
#include <vector>

#include "support/json.h"
#include "workspace/index_lookups.h"

namespace quorvex::tools {

// The blocks whose lane is exactly "full_file_chunks", each as the inspection records write it (reading_block).
std::vector<Json> collect_full_file_chunk_blocks(std::span<const workspace::WorkspaceBlock> blocks);

}  // namespace quorvex::tools
